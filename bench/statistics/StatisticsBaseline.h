#pragma once

#include "database/ListStatement.h"

#include <QString>

struct sqlite3;

namespace bench {

// What both sides of a statistics benchmark found, so a run can tell that
// they did the same work.
struct StatisticsFigures {
    qint64 total = 0;
    int devices = 0;
    int periods = 0; // days with tests
    qint64 positives = 0;
    int checks = 0; // of the one instrument

    bool operator==(const StatisticsFigures &) const = default;
};

// The statistics' grouping statements for `filter` through the SQLite C
// interface: every row read and every column fetched; the last checks'
// instants come from the first statement, as in the program; the checks
// are those of `device`.
StatisticsFigures plainStatistics(sqlite3 *db, const FilterState &filter, const QString &device);

} // namespace bench

#pragma once

#include "database/ListStatement.h"
#include "statistics/ResultClasses.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

class ScratchQuery;

namespace statistics {

// The figures of one instrument over the listed tests. Date-times are the
// stored texts ("YYYY-MM-DD HH:MM:SS"), null when there is none.
struct DeviceStatistics {
    QString deviceId;
    qint64 total = 0;
    std::array<qint64, resultClasses.size()> byClass{}; // in the order of resultClasses
    QString first;
    QString last;
    QString lastSelfTest;
    QString lastCalibrationCheck;
    QString lastCalibrationValue; // the check's result text as stored

    qint64 count(int code) const { return byClass[size_t(classIndex(code))]; }
    // Positive breath tests over all breath tests; nothing when there are none.
    std::optional<double> positiveShare() const;
};

// One entry per instrument that has listed tests, ordered by DeviceID.
// Throws DatabaseError.
QList<DeviceStatistics> deviceStatistics(ScratchQuery &query, const FilterState &filter);

// All instruments together: counts summed, first and last over all; no
// self-test or check, which belong to one instrument.
DeviceStatistics totalOf(const QList<DeviceStatistics> &devices);

} // namespace statistics

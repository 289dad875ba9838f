#pragma once

#include "database/ListStatement.h"
#include "statistics/ResultClasses.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <array>

class ScratchQuery;

namespace statistics {

using ClassCounts = std::array<qint64, resultClasses.size()>; // in the order of resultClasses

enum class Period { Day, Week, Month, Year };

struct PeriodCounts {
    QDate start; // first day of the period (weeks start on Monday)
    ClassCounts byClass{};
};

// Every period from the one of the first test to the one of the last, empty
// ones included.
struct TestsPerPeriod {
    Period period = Period::Day;
    QList<PeriodCounts> periods;

    QString label(int index) const;
    static QString periodName(Period period); // "день", "неделя", ...
};

// The listed tests per day and class. Throws DatabaseError.
QMap<QDate, ClassCounts> dailyCounts(ScratchQuery &query, const FilterState &filter);

// Days while they number at most maxPeriods, else the first of weeks, months
// or years that does, so a chart of ten years draws a hundred bars and not
// thousands.
TestsPerPeriod groupByPeriod(const QMap<QDate, ClassCounts> &daily, int maxPeriods = 120);

} // namespace statistics

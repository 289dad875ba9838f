/*
 * Counts tests per day and class from the database, then folds the daily counts into the finest
 * period (day, week, month or year) that keeps the chart within maxPeriods bars. groupByPeriod
 * lays out every period from the first to the last day, empty ones included. It then walks the
 * sorted days once, moving forward through the periods as it goes. label and periodName give the
 * texts for the chosen period.
 */
#include "statistics/TestsPerPeriod.h"

#include "database/ScratchQuery.h"
#include "statistics/StatisticsStatements.h"

#include <QSqlQuery>
#include <QVariant>

namespace statistics {

namespace {

QDate periodStart(const QDate &day, Period period)
{
    switch (period) {
    case Period::Day: return day;
    // dayOfWeek is 1 for Monday, so weeks start on Monday: a Thursday (day 4) moves back three
    // days to its Monday.
    case Period::Week: return day.addDays(1 - day.dayOfWeek());
    case Period::Month: return QDate(day.year(), day.month(), 1);
    case Period::Year: return QDate(day.year(), 1, 1);
    }
    return day;
}

QDate nextStart(const QDate &start, Period period)
{
    switch (period) {
    case Period::Day: return start.addDays(1);
    case Period::Week: return start.addDays(7);
    case Period::Month: return start.addMonths(1);
    case Period::Year: return start.addYears(1);
    }
    return start.addDays(1);
}

qint64 periodsBetween(const QDate &first, const QDate &last, Period period)
{
    const QDate a = periodStart(first, period);
    const QDate b = periodStart(last, period);
    switch (period) {
    case Period::Day: return a.daysTo(b) + 1;
    // Both ends are Mondays, so the difference in days is a whole number of weeks.
    case Period::Week: return a.daysTo(b) / 7 + 1;
    // Both end months count: January to March of the same year gives 3.
    case Period::Month: return (b.year() - a.year()) * 12 + b.month() - a.month() + 1;
    case Period::Year: return b.year() - a.year() + 1;
    }
    return 0;
}

} // namespace

QString TestsPerPeriod::label(int index) const
{
    const QDate start = periods.at(index).start;
    switch (period) {
    case Period::Day:
    case Period::Week: return start.toString(QStringLiteral("dd.MM.yy"));
    case Period::Month: return start.toString(QStringLiteral("MM.yyyy"));
    case Period::Year: return start.toString(QStringLiteral("yyyy"));
    }
    return {};
}

QString TestsPerPeriod::periodName(Period period)
{
    switch (period) {
    case Period::Day: return QStringLiteral("день");
    case Period::Week: return QStringLiteral("неделя");
    case Period::Month: return QStringLiteral("месяц");
    case Period::Year: return QStringLiteral("год");
    }
    return {};
}

QMap<QDate, ClassCounts> dailyCounts(ScratchQuery &query, const FilterState &filter)
{
    QMap<QDate, ClassCounts> daily;
    // Day, Code, Tests: a row for every day and class, thousands over years.
    query.forEachRow(dailyCountsStatement(filter), [&daily](const QSqlQuery &group) {
        // Day is the YYYY-MM-DD text produced by substr, which Qt::ISODate reads.
        const QDate day = QDate::fromString(group.value(0).toString(), Qt::ISODate);
        // A test without a readable date has no day to be drawn on; the
        // table still counts it.
        if (day.isValid())
            daily[day][size_t(classIndex(group.value(1).toInt()))] += group.value(2).toLongLong();
    });
    return daily;
}

TestsPerPeriod groupByPeriod(const QMap<QDate, ClassCounts> &daily, int maxPeriods)
{
    TestsPerPeriod result;
    if (daily.isEmpty())
        return result;
    const QDate first = daily.firstKey();
    const QDate last = daily.lastKey();
    // The periods are tried finest first, and the first one that fits is kept. Because period is
    // set before each check, Year stays chosen even when nothing fits.
    for (Period period : {Period::Day, Period::Week, Period::Month, Period::Year}) {
        result.period = period;
        if (periodsBetween(first, last, period) <= maxPeriods)
            break;
    }
    // Every period is created even when it is empty, so the bars form a continuous time axis.
    for (QDate start = periodStart(first, result.period); start <= last; start = nextStart(start, result.period))
        result.periods.append(PeriodCounts{start, {}});
    int index = 0;
    for (auto day = daily.cbegin(); day != daily.cend(); ++day) {
        // QMap gives the days in ascending order, so index only ever moves forward and each day
        // finds its period without a search.
        while (index + 1 < result.periods.size() && result.periods[index + 1].start <= day.key())
            ++index;
        for (size_t c = 0; c < day->size(); ++c)
            result.periods[index].byClass[c] += (*day)[c];
    }
    return result;
}

} // namespace statistics

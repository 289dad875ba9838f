/*
 * Builds the SQL texts behind the statistics. Each one starts from the same FROM Tests WHERE
 * clause that the list's filter produces, so the counts match the list exactly. Grouping happens
 * in the statement, and outside values such as the device identifier and date-times go in through
 * jet::quoted.
 */
#include "statistics/StatisticsStatements.h"

#include "database/JetLiteral.h"
#include "statistics/ResultClasses.h"

namespace statistics {

namespace {

// The list shows a null ResultCode as 0; the statistics count it so.
const QLatin1StringView storedCode("COALESCE(ResultCode,0)");

QString listedWhere(const FilterState &filter)
{
    // Everything appended after this clause starts with AND or GROUP BY.
    return QStringLiteral(" FROM Tests where ") + listCondition(filter);
}

QString ofClass(int code)
{
    // This compares the raw ResultCode rather than the COALESCE form, so a null code never matches
    // here; the shown callers pass only breathPositive and calibrationCheck.
    return QStringLiteral(" AND (ResultCode=%1)").arg(code);
}

} // namespace

QString classCountsStatement(const FilterState &filter)
{
    // Grouping on the coalesced code merges null and 0 into one row per instrument, as the list
    // shows them; MIN and MAX over the stored text give the first and last tests.
    return QStringLiteral("SELECT DeviceID, %1 AS Code, COUNT(*) AS Tests, MIN(DateTime) AS FirstTest,"
                          " MAX(DateTime) AS LastTest")
               .arg(storedCode)
        + listedWhere(filter) + QStringLiteral(" GROUP BY DeviceID, %1").arg(storedCode);
}

QString calibrationChecksAtStatement(const FilterState &filter, const QStringList &dateTimes)
{
    QStringList quoted;
    quoted.reserve(dateTimes.size());
    for (const QString &dateTime : dateTimes)
        quoted.append(jet::quoted(dateTime));
    // The few instants go through the DateTime index instead of a second
    // pass over all checks.
    return QStringLiteral("SELECT Counter, DeviceID, DateTime, AlcoholContent") + listedWhere(filter)
        + ofClass(calibrationCheck) + QStringLiteral(" AND (DateTime IN (%1))").arg(quoted.join(QLatin1Char(',')));
}

QString dailyCountsStatement(const FilterState &filter)
{
    // substr keeps the YYYY-MM-DD part of the stored text, so each group is one calendar day.
    return QStringLiteral("SELECT substr(DateTime,1,10) AS Day, %1 AS Code, COUNT(*) AS Tests").arg(storedCode)
        + listedWhere(filter) + QStringLiteral(" GROUP BY substr(DateTime,1,10), %1").arg(storedCode);
}

QString positiveAlcoholStatement(const FilterState &filter)
{
    // The grouping is on the exact stored text, so "0,45" and "0.45" arrive as separate rows and
    // only come together when they are binned.
    return QStringLiteral("SELECT AlcoholContent, COUNT(*) AS Tests") + listedWhere(filter)
        + ofClass(breathPositive) + QStringLiteral(" GROUP BY AlcoholContent");
}

QString calibrationSeriesStatement(const FilterState &filter, const QString &deviceId)
{
    // Counter orders the checks made within the same second, in the same way that
    // fillLastCheckValues prefers the higher Counter.
    return QStringLiteral("SELECT DateTime, AlcoholContent") + listedWhere(filter) + ofClass(calibrationCheck)
        + QStringLiteral(" AND (DeviceID=%1) ORDER BY DateTime, Counter").arg(jet::quoted(deviceId));
}

} // namespace statistics

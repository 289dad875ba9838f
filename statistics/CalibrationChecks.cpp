/*
 * Reads one instrument's calibration checks as a time series and judges checks against the
 * operator's reference and the overdue limit. calibrationSeries keeps the stored text beside its
 * parsed value, so a result that is no number still appears with its time. The other helpers work
 * only on their arguments.
 */
#include "statistics/CalibrationChecks.h"

#include "clock/WallClock.h"
#include "database/ScratchQuery.h"
#include "statistics/AlcoholHistogram.h"
#include "statistics/StatisticsStatements.h"

#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace statistics {

QList<CalibrationPoint> calibrationSeries(ScratchQuery &query, const FilterState &filter, const QString &deviceId)
{
    QList<CalibrationPoint> series;
    // DateTime, AlcoholContent: an instrument checked daily has thousands.
    query.forEachRow(calibrationSeriesStatement(filter, deviceId), [&series](const QSqlQuery &check) {
        CalibrationPoint point;
        point.when = WallClock::fromStoredText(check.value(0).toString()).toDateTime();
        point.text = check.value(1).toString();
        point.value = alcoholValue(point.text);
        // A row whose date-time cannot be read is dropped, since it has no place on a time axis.
        if (point.when.isValid())
            series.append(point);
    });
    return series;
}

bool CalibrationReference::outside(double value) const
{
    // The 1e-9 margin keeps a value exactly at the tolerance edge inside despite binary rounding:
    // with reference 0.50 and tolerance 0.05, 0.55 differs by slightly more than 0.05 in doubles
    // but is still not outside.
    return reference && tolerance && std::abs(value - *reference) > *tolerance + 1e-9;
}

std::optional<qint64> daysSinceCheck(const QString &checkDateTime, const QDate &today)
{
    // Only the first ten characters, the date, count, and the time of day does not; a check late
    // yesterday is one day old today.
    const QDate day = QDate::fromString(checkDateTime.left(10), Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return day.daysTo(today);
}

bool checkOverdue(std::optional<qint64> days, int limitDays)
{
    return days && *days > limitDays;
}

} // namespace statistics

/*
 * Lays the instruments' figures out as rows of display cells under a fixed header. The columns are
 * the name, the total, one column per result class, the share, the first and last test, then the
 * last self-test, the last check, its result and the days since it. Each cell carries its shown
 * text, a number for counts, the share and days so that a spreadsheet can use it, and an overdue
 * flag. A totals row closes the table when there are instruments.
 */
#include "statistics/StatisticsTable.h"

#include "statistics/CalibrationChecks.h"

#include "clock/WallClock.h"

namespace statistics {

namespace {

StatisticsCell count(qint64 n)
{
    return {QString::number(n), double(n), false};
}

StatisticsCell share(const std::optional<double> &fraction)
{
    if (!fraction)
        return {};
    // The percentage has one decimal and a comma: 0.1234 shows as "12,3 %", while the number stays
    // 0.1234.
    return {QString::number(*fraction * 100, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" %"),
            *fraction, false};
}

// The grid's way of showing a moment.
StatisticsCell moment(const QString &stored)
{
    const WallClock when = WallClock::fromStoredText(stored);
    // A text that WallClock cannot read is shown as stored rather than dropped.
    return {when.isValid() ? when.toShownText() : stored, std::nullopt, false};
}

QList<StatisticsCell> rowOf(const DeviceStatistics &device, const QString &name, bool withChecks, const QDate &today,
                            int limitDays)
{
    // The order of the cells here must follow the header built in statisticsTable.
    QList<StatisticsCell> row{{name, std::nullopt, false}, count(device.total)};
    for (qint64 n : device.byClass)
        row.append(count(n));
    row << share(device.positiveShare()) << moment(device.first) << moment(device.last);
    if (!withChecks) {
        // Four empty cells keep the totals row as wide as the header, because self-tests and
        // checks belong to a single instrument.
        row << StatisticsCell{} << StatisticsCell{} << StatisticsCell{} << StatisticsCell{};
        return row;
    }
    row << moment(device.lastSelfTest) << moment(device.lastCalibrationCheck)
        << StatisticsCell{device.lastCalibrationValue, std::nullopt, false};
    const std::optional<qint64> days = daysSinceCheck(device.lastCalibrationCheck, today);
    // The days count to today's date, so the same data shows larger numbers on a later day. Only
    // days past limitDays are flagged: with a limit of 365, 366 is overdue and 365 is not.
    row << (days ? StatisticsCell{QString::number(*days), double(*days), checkOverdue(days, limitDays)}
                 : StatisticsCell{});
    return row;
}

} // namespace

StatisticsTable statisticsTable(const QList<DeviceStatistics> &devices, const QDate &today, int limitDays)
{
    StatisticsTable table;
    table.header << QStringLiteral("Прибор") << QStringLiteral("Всего");
    for (size_t i = 0; i < resultClasses.size(); ++i)
        table.header << className(int(i));
    table.header << QStringLiteral("Доля с алкоголем") << QStringLiteral("Первый тест")
                 << QStringLiteral("Последний тест") << QStringLiteral("Последний автотест")
                 << QStringLiteral("Последняя поверка") << QStringLiteral("Результат поверки")
                 << QStringLiteral("Дней после поверки");
    for (const DeviceStatistics &device : devices)
        table.rows.append(rowOf(device, device.deviceId, true, today, limitDays));
    if (!devices.isEmpty())
        table.rows.append(rowOf(totalOf(devices), QStringLiteral("Итого"), false, today, limitDays));
    return table;
}

} // namespace statistics

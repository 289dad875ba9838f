/*
 * Builds each instrument's figures from one grouped query of test counts per instrument and stored
 * code. A second query, limited to the instants of the instruments' last calibration checks, then
 * adds each check's result text. deviceStatistics fills a map keyed by DeviceID, so the list it
 * returns is ordered by DeviceID, and totalOf folds that list into one summary. Date-times stay as
 * stored texts and are compared as strings, which follows time order because of their fixed
 * YYYY-MM-DD HH:MM:SS layout.
 */
#include "statistics/DeviceStatistics.h"

#include "database/ScratchQuery.h"
#include "statistics/StatisticsStatements.h"

#include <QMap>
#include <QSqlRecord>
#include <QVariant>

namespace statistics {

namespace {

// Null stays null; otherwise the later / earlier of two date-time texts.
void takeLater(QString &kept, const QString &candidate)
{
    if (!candidate.isNull() && (kept.isNull() || candidate > kept))
        kept = candidate;
}

void takeEarlier(QString &kept, const QString &candidate)
{
    if (!candidate.isNull() && (kept.isNull() || candidate < kept))
        kept = candidate;
}

QString textOf(const QSqlRecord &record, const char *field)
{
    const QVariant value = record.value(QLatin1String(field));
    // A null field becomes a null QString rather than an empty one, so takeLater and takeEarlier
    // can tell that there is no value.
    return value.isNull() ? QString() : value.toString();
}

void fillLastCheckValues(ScratchQuery &query, const FilterState &filter, QMap<QString, DeviceStatistics> &devices)
{
    QStringList instants;
    for (const DeviceStatistics &device : std::as_const(devices)) {
        // An instant shared by several instruments is listed only once, which keeps the IN list
        // short.
        if (!device.lastCalibrationCheck.isNull() && !instants.contains(device.lastCalibrationCheck))
            instants.append(device.lastCalibrationCheck);
    }
    if (instants.isEmpty())
        return;
    // Two checks of one instrument in the same second: the one stored last.
    QMap<QString, qint64> chosenCounter;
    for (const QSqlRecord &check : query.open(calibrationChecksAtStatement(filter, instants))) {
        const auto device = devices.find(textOf(check, "DeviceID"));
        // The statement matches on the instant alone. Rows for another instrument's check, and
        // rows for one instrument's earlier check that fell on another instrument's last instant,
        // are therefore skipped here.
        if (device == devices.end() || textOf(check, "DateTime") != device->lastCalibrationCheck)
            continue;
        const qint64 counter = check.value(QStringLiteral("Counter")).toLongLong();
        // The higher Counter wins: with rows at Counter 12 and 15 for one instrument, 15 is kept
        // whichever order the rows arrive in.
        if (chosenCounter.contains(device->deviceId) && chosenCounter.value(device->deviceId) > counter)
            continue;
        chosenCounter.insert(device->deviceId, counter);
        device->lastCalibrationValue = textOf(check, "AlcoholContent");
    }
}

} // namespace

std::optional<double> DeviceStatistics::positiveShare() const
{
    const qint64 breath = count(breathNegative) + count(breathPositive);
    if (breath == 0)
        return std::nullopt;
    return double(count(breathPositive)) / double(breath);
}

QList<DeviceStatistics> deviceStatistics(ScratchQuery &query, const FilterState &filter)
{
    QMap<QString, DeviceStatistics> devices;
    for (const QSqlRecord &group : query.open(classCountsStatement(filter))) {
        const QString deviceId = textOf(group, "DeviceID");
        DeviceStatistics &device = devices[deviceId];
        device.deviceId = deviceId;
        const int code = group.value(QStringLiteral("Code")).toInt();
        const qint64 tests = group.value(QStringLiteral("Tests")).toLongLong();
        // classIndex sends unknown codes to the last class, so byClass always sums to total.
        device.byClass[size_t(classIndex(code))] += tests;
        device.total += tests;
        takeEarlier(device.first, textOf(group, "FirstTest"));
        const QString last = textOf(group, "LastTest");
        takeLater(device.last, last);
        // The group holds only this code, so its LastTest is also the instrument's last self-test
        // or last check.
        if (code == selfTest)
            takeLater(device.lastSelfTest, last);
        else if (code == calibrationCheck)
            takeLater(device.lastCalibrationCheck, last);
    }
    // This runs only after all groups are read, so that each instrument's lastCalibrationCheck is
    // final before its value is looked up.
    fillLastCheckValues(query, filter, devices);
    return devices.values();
}

DeviceStatistics totalOf(const QList<DeviceStatistics> &devices)
{
    DeviceStatistics total;
    for (const DeviceStatistics &device : devices) {
        total.total += device.total;
        for (size_t i = 0; i < total.byClass.size(); ++i)
            total.byClass[i] += device.byClass[i];
        takeEarlier(total.first, device.first);
        takeLater(total.last, device.last);
    }
    return total;
}

} // namespace statistics

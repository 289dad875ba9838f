/*
 * Serialises the per-instrument figures into a JSON array with one object per instrument. Every
 * class is present, even at zero, and null stands for any date, value or share that does not
 * exist.
 */
#include "statistics/StatisticsJson.h"

#include <QJsonObject>
#include <QJsonValue>

namespace statistics {

namespace {

QJsonValue textOrNull(const QString &text)
{
    // A null text means there is no such date or value, and it becomes JSON null rather than an
    // empty string.
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

QJsonArray statisticsJson(const QList<DeviceStatistics> &devices)
{
    QJsonArray array;
    for (const DeviceStatistics &device : devices) {
        QJsonObject byClass;
        for (size_t i = 0; i < resultClasses.size(); ++i)
            byClass.insert(QString::number(resultClasses[i].code), device.byClass[i]);
        // The share is a fraction from 0 to 1, not a percentage, and an instrument without breath
        // tests gets null.
        const std::optional<double> share = device.positiveShare();
        array.append(QJsonObject{
            {QStringLiteral("device"), device.deviceId},
            {QStringLiteral("total"), device.total},
            {QStringLiteral("by_class"), byClass},
            {QStringLiteral("positive_share"), share ? QJsonValue(*share) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("first"), textOrNull(device.first)},
            {QStringLiteral("last"), textOrNull(device.last)},
            {QStringLiteral("last_self_test"), textOrNull(device.lastSelfTest)},
            {QStringLiteral("last_calibration_check"), textOrNull(device.lastCalibrationCheck)},
            {QStringLiteral("last_calibration_value"), textOrNull(device.lastCalibrationValue)},
        });
    }
    return array;
}

} // namespace statistics

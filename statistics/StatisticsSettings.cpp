/*
 * Loads and saves the statistics window's settings as strings under fixed keys in the settings'
 * Statistics section. Stored numbers are read back through alcoholValue, so either decimal
 * separator is accepted.
 */
#include "statistics/StatisticsSettings.h"

#include "statistics/AlcoholHistogram.h"

#include <QSettings>

namespace {

const QString limitKey = QStringLiteral("Statistics/CheckLimitDays");
const QString referenceKey = QStringLiteral("Statistics/CheckReference");
const QString toleranceKey = QStringLiteral("Statistics/CheckTolerance");

std::optional<double> readValue(const QSettings *settings, const QString &key)
{
    return statistics::alcoholValue(settings->value(key).toString());
}

QString valueText(const std::optional<double> &value)
{
    // QString::number writes '.' as the decimal separator, which alcoholValue reads back.
    return value ? QString::number(*value) : QString();
}

} // namespace

StatisticsSettings StatisticsSettings::load(const QSettings *settings)
{
    StatisticsSettings loaded;
    // Without a settings object, every field keeps its default.
    if (!settings)
        return loaded;
    bool ok = false;
    // The limit is read through toString, so a string-valued setting works; zero, negative values
    // and texts that are no number keep the default of 365.
    const int limit = settings->value(limitKey).toString().toInt(&ok);
    if (ok && limit > 0)
        loaded.checkLimitDays = limit;
    loaded.reference.reference = readValue(settings, referenceKey);
    loaded.reference.tolerance = readValue(settings, toleranceKey);
    return loaded;
}

void StatisticsSettings::save(QSettings *settings) const
{
    if (!settings)
        return;
    settings->setValue(limitKey, QString::number(checkLimitDays));
    settings->setValue(referenceKey, valueText(reference.reference));
    settings->setValue(toleranceKey, valueText(reference.tolerance));
}

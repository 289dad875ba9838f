/*
 * Builds literal texts for Jet statements; dates and times take their separators from the format
 * strings, never from a locale.
 */
#include "database/JetLiteral.h"

namespace jet {

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString dateLiteral(const QDate &date)
{
    return QStringLiteral("#%1/%2/%3#")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString timeText(const QTime &time)
{
    // Only minutes and seconds are padded, so 9 hours, 5 minutes and 7 seconds read 9:05:07.
    return QStringLiteral("%1:%2:%3")
        .arg(time.hour())
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

} // namespace jet

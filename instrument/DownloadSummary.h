#pragma once

#include <QString>

namespace instrument {

// The three lines reporting a stored download, labels padded to 19
// characters so the numbers line up; lines end with a carriage return.
inline QString downloadSummaryText(qint32 available, qint32 loaded, qint32 added)
{
    return QStringLiteral("Всего записей:     ") + QString::number(available) + QLatin1Char('\r')
        + QStringLiteral("Загружено записей: ") + QString::number(loaded) + QLatin1Char('\r')
        + QStringLiteral("Из них новых:      ") + QString::number(added);
}

} // namespace instrument

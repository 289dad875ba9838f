#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// One stored test as the instrument reported it.
struct OstrelRecord {
    qint32 SerialNo = 0;
    QTime Time{0, 0};
    QDate Date{1899, 12, 30};
    QString AlcoholContent;
    QString TestMode;
    qint32 ResultCode = 0;

    // The test's moment as one value, for storing. The instrument's clock
    // knows no time zones: a reading inside the hour that the local zone
    // skips for daylight saving keeps its wall-clock date and time.
    QDateTime dateTime() const
    {
        const QDateTime local(Date, Time);
        return local.isValid() && local.time() == Time ? local : QDateTime(Date, Time, Qt::UTC);
    }
};

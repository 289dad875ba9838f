#pragma once

#include "clock/WallClock.h"

#include <QDate>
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

    // The test's moment as one value, for storing.
    WallClock dateTime() const { return WallClock(Date, Time); }
};

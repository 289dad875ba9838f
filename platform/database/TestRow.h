#pragma once

#include "clock/WallClock.h"

#include <QString>

// One row of table Tests. A null text is a null QString, a null date-time an
// invalid WallClock; a null ResultCode reads as 0.
struct TestRow {
    qint64 counter = 0;
    QString deviceId;
    qint32 serialNo = 0;
    WallClock dateTime;
    QString alcoholContent;
    qint32 resultCode = 0;
    QString testMode;
};

#pragma once

#include "database/TestRow.h"

#include <QTextStream>

// One test as the command line prints it: DeviceID, SerialNo, date-time,
// AlcoholContent, TestMode and ResultCode, separated by tabs.
inline void writeTestLine(QTextStream &out, const TestRow &row)
{
    out << row.deviceId << '\t' << row.serialNo << '\t' << row.dateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
        << '\t' << row.alcoholContent << '\t' << row.testMode << '\t' << row.resultCode << '\n';
}

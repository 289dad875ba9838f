#pragma once

#include "database/TestRow.h"
#include "database/TestRowColumns.h"

#include <QByteArray>
#include <QTextStream>

// One test as the command line prints it: DeviceID, SerialNo, date-time,
// AlcoholContent, TestMode and ResultCode, separated by tabs, in UTF-8.
// The date-time comes as the list shows it.
inline void appendTestLine(QByteArray &out, const TestRow &row, const QString &shownDateTime)
{
    out += row.deviceId.toUtf8();
    out += '\t';
    out += QByteArray::number(row.serialNo);
    out += '\t';
    out += shownDateTime.toLatin1();
    out += '\t';
    out += row.alcoholContent.toUtf8();
    out += '\t';
    out += row.testMode.toUtf8();
    out += '\t';
    out += QByteArray::number(row.resultCode);
    out += '\n';
}

inline void writeTestLine(QTextStream &out, const TestRow &row)
{
    QByteArray line;
    appendTestLine(line, row, row.dateTime.toShownText());
    out << QString::fromUtf8(line);
}

#pragma once

#include "database/TestRow.h"

#include <QSqlRecord>

// How a TestRow is held in table Tests.
namespace testcolumns {

// The columns of Tests in table order, for SELECT lists.
extern const char *const selectList; // "Counter, DeviceID, SerialNo, ..."

// DateTime is held as "YYYY-MM-DD HH:MM:SS" so that text order is time order.
QString dateTimeText(const QDateTime &dateTime); // null text for an invalid one
QDateTime dateTimeFromText(const QString &text);  // invalid for a null or bad text

// A stored reading carries no time zone: one that falls into the hour the
// local zone skips for daylight saving still reads back as written.
QDateTime wallClock(const QDate &date, const QTime &time);

// A record holding the columns of selectList.
TestRow rowFromRecord(const QSqlRecord &record);

} // namespace testcolumns

#pragma once

#include "database/TestRow.h"

#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

// How a TestRow is held in table Tests.
namespace testcolumns {

// The columns of Tests in table order, for SELECT lists:
// "Counter, DeviceID, SerialNo, ...".
QString selectList();
// The same as a list of names.
const QStringList &columnNames();

// DateTime is held as "YYYY-MM-DD HH:MM:SS" so that text order is time order.
QString dateTimeText(const QDateTime &dateTime); // null text for an invalid one
QDateTime dateTimeFromText(const QString &text);  // invalid for a null or bad text
QDateTime dateTimeFromText(QByteArrayView utf8);

// A date-time as the list shows it: dd.mm.yyyy hh:nn:ss, empty for an
// invalid one. shownDateTime(stored text) is shownDateTime of the parsed
// date-time, for matching the stored text against what the operator sees.
QString shownDateTime(const QDateTime &dateTime);
QString shownDateTime(QByteArrayView storedUtf8);

// The fields the list shows, in the order it shows them.
enum class ShownField { DeviceID, SerialNo, DateTime, AlcoholContent, TestMode };
constexpr int shownFieldCount = 5;
// What the list shows of a field of a row.
QString shownText(const TestRow &row, ShownField field);

// A stored reading carries no time zone: one that falls into the hour the
// local zone skips for daylight saving still reads back as written.
QDateTime wallClock(const QDate &date, const QTime &time);

// A record holding the columns of selectList.
TestRow rowFromRecord(const QSqlRecord &record);

// The values of a row for teststable::carriedColumns(), in their order; a
// null text or an invalid date-time is a null value.
QVariantList carriedValues(const TestRow &row);

} // namespace testcolumns

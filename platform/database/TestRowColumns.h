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

// The fields the list shows, in the order it shows them.
enum class ShownField { DeviceID, SerialNo, DateTime, AlcoholContent, TestMode };
constexpr int shownFieldCount = 5;
// What the list shows of a field of a row.
QString shownText(const TestRow &row, ShownField field);

// A record holding the columns of selectList.
TestRow rowFromRecord(const QSqlRecord &record);

// The values of a row for teststable::carriedColumns(), in their order; a
// null text or an invalid date-time is a null value.
QVariantList carriedValues(const TestRow &row);

} // namespace testcolumns

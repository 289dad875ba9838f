#pragma once

#include "database/TestRow.h"
#include "database/TestsTable.h"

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

// Hands each value of a row for teststable::carriedColumns() to
// `take(position, value)`, position counted from 1 in the columns' order and
// value a QString (null for a null text or an invalid date-time) or a qint64.
// Storing binds them straight from here, without a list in between.
template<typename Take>
void takeCarried(const TestRow &row, Take &&take)
{
    int position = 0;
    for (const teststable::ColumnDescription &column : teststable::carriedColumns()) {
        ++position;
        switch (column.column) {
        case teststable::Counter: take(position, qint64(row.counter)); break;
        case teststable::DeviceID: take(position, row.deviceId); break;
        case teststable::SerialNo: take(position, qint64(row.serialNo)); break;
        case teststable::DateTime: take(position, row.dateTime.toStoredText()); break;
        case teststable::AlcoholContent: take(position, row.alcoholContent); break;
        case teststable::ResultCode: take(position, qint64(row.resultCode)); break;
        case teststable::TestMode: take(position, row.testMode); break;
        }
    }
}

// The same values as a list; a null text is a null value.
QVariantList carriedValues(const TestRow &row);

} // namespace testcolumns

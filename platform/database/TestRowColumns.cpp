/*
 * Maps a TestRow to and from the columns of Tests: names for SELECT lists, the texts the list
 * shows, a row built from a fetched record, and the carried values as a list.
 */
#include "database/TestRowColumns.h"

#include "database/TestsTable.h"

#include <QVariant>

#include <type_traits>

namespace testcolumns {

QString selectList()
{
    return teststable::nameList(teststable::columns());
}

const QStringList &columnNames()
{
    // Built once on first call and shared by every caller after.
    static const QStringList names = teststable::names(teststable::columns());
    return names;
}

QString shownText(const TestRow &row, ShownField field)
{
    switch (field) {
    case ShownField::DeviceID: return row.deviceId;
    case ShownField::SerialNo: return QString::number(row.serialNo);
    case ShownField::DateTime: return row.dateTime.toShownText();
    case ShownField::AlcoholContent: return row.alcoholContent;
    case ShownField::TestMode: return row.testMode;
    }
    return {};
}

TestRow rowFromRecord(const QSqlRecord &record)
{
    TestRow row;
    row.counter = record.value(teststable::Counter).toLongLong();
    row.deviceId = record.value(teststable::DeviceID).toString();
    row.serialNo = record.value(teststable::SerialNo).toInt();
    // Fields are read by position, so the record must hold Tests' columns in table order; a NULL
    // SerialNo or ResultCode reads as 0.
    row.dateTime = WallClock::fromStoredText(record.value(teststable::DateTime).toString());
    row.alcoholContent = record.value(teststable::AlcoholContent).toString();
    row.resultCode = record.value(teststable::ResultCode).toInt();
    row.testMode = record.value(teststable::TestMode).toString();
    return row;
}

QVariantList carriedValues(const TestRow &row)
{
    QVariantList values;
    takeCarried(row, [&values](int, const auto &value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QString>)
            values.append(value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value));
        else
            values.append(value);
    });
    return values;
}

} // namespace testcolumns

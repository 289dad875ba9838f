#include "database/TestRowColumns.h"

#include "database/TestsTable.h"

#include <QVariant>

namespace testcolumns {

QString selectList()
{
    return teststable::nameList(teststable::columns());
}

const QStringList &columnNames()
{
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
    row.dateTime = WallClock::fromStoredText(record.value(teststable::DateTime).toString());
    row.alcoholContent = record.value(teststable::AlcoholContent).toString();
    row.resultCode = record.value(teststable::ResultCode).toInt();
    row.testMode = record.value(teststable::TestMode).toString();
    return row;
}

QVariantList carriedValues(const TestRow &row)
{
    const auto text = [](const QString &value) {
        return value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value);
    };
    QVariantList values;
    for (const teststable::ColumnDescription &column : teststable::carriedColumns()) {
        switch (column.column) {
        case teststable::Counter: values.append(row.counter); break;
        case teststable::DeviceID: values.append(text(row.deviceId)); break;
        case teststable::SerialNo: values.append(row.serialNo); break;
        case teststable::DateTime: values.append(text(row.dateTime.toStoredText())); break;
        case teststable::AlcoholContent: values.append(text(row.alcoholContent)); break;
        case teststable::ResultCode: values.append(row.resultCode); break;
        case teststable::TestMode: values.append(text(row.testMode)); break;
        }
    }
    return values;
}

} // namespace testcolumns

#include "database/AccessTestsExport.h"

#include "database/DatabaseError.h"
#include "database/TestRowColumns.h"

#include <QDateTime>

#include <cmath>

namespace {

enum class Field { Text, Integer, DateTime };

struct ImportedColumn {
    const char *name;
    Field field;
};

constexpr ImportedColumn Columns[] = {
    {"DeviceID", Field::Text},       {"SerialNo", Field::Integer},
    {"DateTime", Field::DateTime},   {"AlcoholContent", Field::Text},
    {"ResultCode", Field::Integer},  {"TestMode", Field::Text},
};

[[noreturn]] void doesNotFit(const QString &column)
{
    throw DatabaseError(QStringLiteral("Поле %1 таблицы TestsExport не подходит к таблице Tests").arg(column));
}

QVariant converted(const QVariant &value, Field field, const QString &column)
{
    if (value.isNull())
        return field == Field::Integer ? QVariant(QMetaType::fromType<qint64>()) : QVariant(QMetaType::fromType<QString>());
    switch (field) {
    case Field::Text:
        if (value.typeId() == QMetaType::QDateTime)
            return testcolumns::dateTimeText(value.toDateTime());
        if (value.typeId() == QMetaType::QByteArray)
            doesNotFit(column);
        return value.toString();
    case Field::Integer: {
        if (value.typeId() == QMetaType::LongLong)
            return value;
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (!ok || number != std::trunc(number) || std::fabs(number) > 2147483647.0)
            doesNotFit(column);
        return QVariant::fromValue<qint64>(static_cast<qint64>(number));
    }
    case Field::DateTime:
        if (value.typeId() != QMetaType::QDateTime)
            doesNotFit(column);
        return testcolumns::dateTimeText(value.toDateTime());
    }
    doesNotFit(column);
}

} // namespace

QStringList importedColumns()
{
    QStringList names;
    for (const ImportedColumn &column : Columns)
        names.append(QLatin1String(column.name));
    return names;
}

QList<QVariantList> importedRows(const AccessTable &table)
{
    QList<int> sourceIndex;
    for (const ImportedColumn &column : Columns) {
        const int index = table.columnIndex(QLatin1String(column.name));
        if (index < 0)
            throw DatabaseError(QStringLiteral("В таблице TestsExport нет поля %1").arg(QLatin1String(column.name)));
        sourceIndex.append(index);
    }
    QList<QVariantList> rows;
    rows.reserve(table.rows.size());
    for (const QVariantList &source : table.rows) {
        QVariantList row;
        row.reserve(sourceIndex.size());
        for (int i = 0; i < sourceIndex.size(); ++i)
            row.append(converted(source.value(sourceIndex.at(i)), Columns[i].field, QLatin1String(Columns[i].name)));
        rows.append(row);
    }
    return rows;
}

/*
 * Maps the rows of an Access TestsExport table onto the columns Tests carries, converting each
 * value to the type its column kind takes. Every carried column is located by name before any row
 * is touched, so a missing column throws before any value is converted. Each row is then rebuilt
 * in carried-column order through converted(). importedRowSource does the conversion once, when it
 * is called, and hands the finished rows to a sink with a null Counter in front.
 */
#include "database/AccessTestsExport.h"

#include "database/DatabaseError.h"
#include "clock/WallClock.h"
#include "database/TestsTable.h"

#include <QDateTime>

#include <cmath>

namespace {

using teststable::ColumnKind;

[[noreturn]] void doesNotFit(const QString &column)
{
    throw DatabaseError(DatabaseError::Kind::AccessColumnUnfit, {.name = column});
}

QVariant converted(const QVariant &value, ColumnKind kind, const QString &column)
{
    // A null keeps the column's type: qint64 for keys and integers, and QString for everything
    // else, date-times included.
    if (value.isNull())
        return kind == ColumnKind::Integer || kind == ColumnKind::Key ? QVariant(QMetaType::fromType<qint64>())
                                                                      : QVariant(QMetaType::fromType<QString>());
    switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::CaselessText:
        if (value.typeId() == QMetaType::QDateTime)
            return WallClock::fromDateTime(value.toDateTime()).toStoredText();
        if (value.typeId() == QMetaType::QByteArray)
            doesNotFit(column);
        return value.toString();
    case ColumnKind::Key:
    case ColumnKind::Integer: {
        if (value.typeId() == QMetaType::LongLong)
            return value;
        bool ok = false;
        // Other values go through their text, so 42.0 passes as 42 while 42.5, 3e9 (past
        // 2147483647), an empty text or a bool's "true" are refused.
        const double number = value.toString().trimmed().toDouble(&ok);
        if (!ok || number != std::trunc(number) || std::fabs(number) > 2147483647.0)
            doesNotFit(column);
        return QVariant::fromValue<qint64>(static_cast<qint64>(number));
    }
    case ColumnKind::DateTime:
        if (value.typeId() != QMetaType::QDateTime)
            doesNotFit(column);
        return WallClock::fromDateTime(value.toDateTime()).toStoredText();
    }
    doesNotFit(column);
}

} // namespace

QStringList importedColumns()
{
    return teststable::names(teststable::carriedColumns());
}

QList<QVariantList> importedRows(const AccessTable &table)
{
    const auto columns = teststable::carriedColumns();
    QList<int> sourceIndex;
    for (const teststable::ColumnDescription &column : columns) {
        const int index = table.columnIndex(column.name);
        if (index < 0)
            throw DatabaseError(DatabaseError::Kind::AccessColumnMissing, {.name = column.name});
        sourceIndex.append(index);
    }
    QList<QVariantList> rows;
    rows.reserve(table.rows.size());
    for (const QVariantList &source : table.rows) {
        QVariantList row;
        row.reserve(sourceIndex.size());
        for (int i = 0; i < sourceIndex.size(); ++i)
            row.append(converted(source.value(sourceIndex.at(i)), columns[i].kind, columns[i].name));
        rows.append(row);
    }
    return rows;
}

RowSource importedRowSource(const AccessTable &table)
{
    return [rows = importedRows(table)](const RowSink &sink) {
        QVariantList row;
        for (const QVariantList &carried : rows) {
            // Clearing keeps the list's storage for the next row; each call of the source sends
            // all the rows again.
            row.clear();
            row.append(QVariant(QMetaType::fromType<qint64>()));
            row.append(carried);
            sink(row);
        }
    };
}

#include "database/SqlDialect.h"

using teststable::ColumnKind;

namespace {

class SqliteDialect final : public SqlDialect {
public:
    QString columnType(ColumnKind kind, TableRole role) const override
    {
        const bool stored = role == TableRole::Stored;
        switch (kind) {
        case ColumnKind::Key:
            return stored ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("INTEGER");
        case ColumnKind::CaselessText:
            return stored ? QStringLiteral("TEXT COLLATE NOCASE") : QStringLiteral("TEXT");
        case ColumnKind::Integer:
            return QStringLiteral("INTEGER");
        // "YYYY-MM-DD HH:MM:SS", so that text order is time order.
        case ColumnKind::DateTime:
        case ColumnKind::Text:
            return QStringLiteral("TEXT");
        }
        return {};
    }

    QString parameter(int) const override { return QStringLiteral("?"); }
};

} // namespace

QStringList SqlDialect::schema() const
{
    QStringList statements{createTable(teststable::tableName, teststable::columns(), TableRole::Stored)};
    for (const teststable::IndexSpec &index : teststable::indexes())
        statements.append(createIndex(index));
    return statements;
}

QString SqlDialect::createTable(QLatin1StringView table, std::span<const teststable::ColumnDescription> columns,
                                TableRole role) const
{
    QStringList definitions;
    for (const teststable::ColumnDescription &column : columns)
        definitions.append(column.name + QLatin1Char(' ') + columnType(column.kind, role));
    return QLatin1StringView("CREATE TABLE ") + table + QLatin1StringView(" (")
        + definitions.join(QLatin1StringView(", ")) + QLatin1Char(')');
}

QString SqlDialect::createIndex(const teststable::IndexSpec &index) const
{
    QStringList names;
    for (const teststable::Column column : index.columns)
        names.append(teststable::described(column).name);
    return QLatin1StringView("CREATE INDEX ") + index.name + QLatin1StringView(" ON ") + teststable::tableName
        + QLatin1StringView(" (") + names.join(QLatin1StringView(", ")) + QLatin1Char(')');
}

QString SqlDialect::insert(QLatin1StringView table, std::span<const teststable::ColumnDescription> columns) const
{
    QStringList parameters;
    for (int i = 1; i <= int(columns.size()); ++i)
        parameters.append(parameter(i));
    return QLatin1StringView("INSERT INTO ") + table + QLatin1StringView(" (") + teststable::nameList(columns)
        + QLatin1StringView(") VALUES (") + parameters.join(QLatin1StringView(", ")) + QLatin1Char(')');
}

QString SqlDialect::selectAll() const
{
    return QLatin1StringView("SELECT ") + teststable::nameList(teststable::columns()) + QLatin1StringView(" FROM ")
        + teststable::tableName;
}

const SqlDialect &sqliteDialect()
{
    static const SqliteDialect dialect;
    return dialect;
}

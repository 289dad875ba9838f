#include "database/SqlDialect.h"

using teststable::ColumnKind;

namespace {

QString doubleQuoted(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1StringView("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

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

    QString quotedName(const QString &name) const override { return doubleQuoted(name); }
    // SQLite's LIKE folds ASCII letters.
    QLatin1StringView caselessLike() const override { return QLatin1StringView("LIKE"); }
    QLatin1StringView noRowLimit() const override { return QLatin1StringView("-1"); }
    bool comparesWithIs() const override { return true; }
    bool isFileStore() const override { return true; }
};

// Text columns compare byte by byte (collation "C") as SQLite's do, whatever
// the server's locale, so the list comes in the same order from either store.
// The caseless instrument number is citext under that collation: it folds
// ASCII letters only and then compares bytes, which is SQLite's NOCASE; the
// same column type makes '=', LIKE, ORDER BY and the index caseless alike,
// with no lower() in any statement. (A nondeterministic ICU collation would
// order differently and refuses LIKE.)
class PostgresDialect final : public SqlDialect {
public:
    QString columnType(ColumnKind kind, TableRole role) const override
    {
        const bool stored = role == TableRole::Stored;
        switch (kind) {
        case ColumnKind::Key:
            return stored ? QStringLiteral("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY") : QStringLiteral("BIGINT");
        // A carrier's instrument number is citext too: compared with a
        // stored one as plain text it would resolve to text's case-sensitive
        // '=', and an import would add a known test in other letters again.
        case ColumnKind::CaselessText:
            return QStringLiteral("CITEXT COLLATE \"C\"");
        case ColumnKind::Integer:
            return QStringLiteral("INTEGER");
        case ColumnKind::DateTime:
        case ColumnKind::Text:
            return QStringLiteral("TEXT COLLATE \"C\"");
        }
        return {};
    }

    QString parameter(int position) const override { return QLatin1Char('$') + QString::number(position); }

    QStringList prerequisites() const override { return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")}; }

    // The schema writes its names unquoted, so the server keeps them in
    // lower case; a quoted name must be written the same way to match. The
    // server folds ASCII letters only.
    QString quotedName(const QString &name) const override
    {
        QString folded = name;
        for (QChar &c : folded) {
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + ('a' - 'A'));
        }
        return doubleQuoted(folded);
    }
    // Under collation "C" ILIKE folds ASCII letters only, as SQLite's LIKE
    // does; plain LIKE would ignore case in the instrument number alone.
    QLatin1StringView caselessLike() const override { return QLatin1StringView("ILIKE"); }
    QLatin1StringView noRowLimit() const override { return QLatin1StringView("ALL"); }
    bool comparesWithIs() const override { return false; }
    bool isFileStore() const override { return false; }
};

} // namespace

QStringList SqlDialect::schema() const
{
    QStringList statements = prerequisites();
    statements.append(createTable(teststable::tableName, teststable::columns(), TableRole::Stored));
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

const SqlDialect &postgresDialect()
{
    static const PostgresDialect dialect;
    return dialect;
}

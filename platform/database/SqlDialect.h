#pragma once

#include "database/TestsTable.h"

#include <QString>
#include <QStringList>

#include <span>

// How one SQL dialect writes the statements that come from the description
// of table Tests. A further dialect overrides the few choices below; the
// statements' shapes stay shared.
class SqlDialect {
public:
    // Tests itself holds its key and collation; a table that only carries
    // rows between tables (a scratch or exchange table) holds plain values.
    enum class TableRole { Stored, Carrier };

    virtual ~SqlDialect() = default;

    // The column type as CREATE TABLE writes it.
    virtual QString columnType(teststable::ColumnKind kind, TableRole role) const = 0;
    // The parameter at 1-based `position` of a prepared statement.
    virtual QString parameter(int position) const = 0;

    // What the schema needs before CREATE TABLE (extensions of the server).
    virtual QStringList prerequisites() const { return {}; }

    // How the translation of a Jet statement writes it (see JetTranslator):
    // a [bracketed] name;
    virtual QString quotedName(const QString &name) const = 0;
    // the LIKE that ignores letter case, as Jet's does;
    virtual QLatin1StringView caselessLike() const = 0;
    // what LIMIT says for every row before an OFFSET;
    virtual QLatin1StringView noRowLimit() const = 0;
    // whether `a IS b` compares values with NULL equal to NULL (else it is
    // written a IS NOT DISTINCT FROM b);
    virtual bool comparesWithIs() const = 0;
    // whether a statement may reach other database files (IN 'file') and
    // make tables (SELECT ... INTO): a server store has only its own tables.
    virtual bool isFileStore() const = 0;

    // The prerequisites, CREATE TABLE Tests and CREATE INDEX for each of its
    // indexes.
    QStringList schema() const;
    QString createTable(QLatin1StringView table, std::span<const teststable::ColumnDescription> columns,
                        TableRole role) const;
    QString createIndex(const teststable::IndexSpec &index) const;
    // INSERT INTO table (columns) VALUES (parameters...)
    QString insert(QLatin1StringView table, std::span<const teststable::ColumnDescription> columns) const;
    // SELECT every column of Tests FROM Tests, ending before any WHERE.
    QString selectAll() const;
};

// The dialect of the file store.
const SqlDialect &sqliteDialect();
// The dialect of the server store.
const SqlDialect &postgresDialect();

#pragma once

#include "database/SqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

// Turns a statement of the Jet dialect into statements of a store's SQL
// dialect, SQLite's unless another is given.
namespace jet {

// Another database file named in an IN clause, attached under `alias` for
// the time of the statement.
struct Attachment {
    enum class Access {
        Read,   // FROM t IN 'file'
        Write,  // INSERT INTO t IN 'file'
        Create, // SELECT ... INTO t IN 'file': the file may be new
    };
    QString alias;
    QString file;
    Access access = Access::Read;
};

struct Translation {
    QList<Attachment> attachments;
    // Run in this order as one transaction; the last one yields the rows or
    // the number of rows affected.
    QStringList statements;
    bool yieldsRows = false;
};

// Throws DatabaseError when the statement cannot be translated, or names
// another file or makes a table where the dialect's store cannot.
Translation translate(const QString &statement, const SqlDialect &dialect = sqliteDialect());

// The text of a SELECT over one table that yields only the table's Counter,
// in the statement's order. Throws DatabaseError.
QString keySelect(const QString &statement, const SqlDialect &dialect = sqliteDialect());

enum class RowOrder {
    Kept, // the statement's own
    Any,  // whatever is quickest, where the order cannot change which rows come
};
// The same for the given columns of the table, skipping the first `offset`
// rows. Throws DatabaseError.
QString columnSelect(const QString &statement, const QStringList &columns, RowOrder order = RowOrder::Kept,
                     qint64 offset = 0, const SqlDialect &dialect = sqliteDialect());

} // namespace jet

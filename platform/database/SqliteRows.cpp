/*
 * Moves Tests rows through SQLite's C interface. read steps a prepared SELECT and converts each
 * column to a QVariant for the sink. write creates a carrier table and inserts every source row
 * through one reused prepared INSERT in a single transaction. Statement finalizes its prepared
 * statement on scope exit, including when an error is thrown.
 */
#include "database/SqliteRows.h"

#include "database/DatabaseError.h"
#include "database/SqlDialect.h"
#include "database/SqliteHandle.h"

#include <sqlite3.h>

namespace sqliterows {

namespace {

class Statement {
public:
    Statement(sqlite3 *db, const QString &sql)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement_, nullptr) != SQLITE_OK)
            throw sqliteError(db);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return statement_; }

private:
    sqlite3_stmt *statement_ = nullptr;
};

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    // The value's storage class picks the QVariant type; integers become qint64, so a large
    // Counter never narrows.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    case SQLITE_NULL:
        return {};
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    }
}

// Returns SQLite's result code for the caller to check. Int and LongLong both bind as 64-bit
// integers, and any other type binds as its string text.
int bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local QByteArray is gone when
        // bind returns.
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

void execute(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw sqliteError(db);
}

} // namespace

void read(sqlite3 *db, const QString &select, const RowSink &sink)
{
    const Statement statement(db, select);
    // Only as many columns as Tests has are read, so the SELECT must list Tests' columns in table
    // order; one row list is reused for every row.
    const int columns = int(teststable::columns().size());
    QVariantList row;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        row.clear();
        for (int column = 0; column < columns; ++column)
            row.append(columnValue(statement.get(), column));
        sink(row);
    }
    // Any other ending is an error partway through; rows already handed to the sink stay handed.
    if (rc != SQLITE_DONE)
        throw sqliteError(db);
}

qint64 write(sqlite3 *db, QLatin1StringView table, std::span<const teststable::ColumnDescription> columns,
             const RowSource &source)
{
    const SqlDialect &dialect = sqliteDialect();
    execute(db, "BEGIN");
    qint64 written = 0;
    try {
        execute(db, dialect.createTable(table, columns, SqlDialect::TableRole::Carrier).toUtf8().constData());
        const Statement insert(db, dialect.insert(table, columns));
        source([&](const QVariantList &row) {
            for (int i = 0; i < int(columns.size()); ++i) {
                // Parameters count from 1, and each takes the row value at its column's position;
                // a position past the row's end gives a null QVariant, which binds as NULL.
                if (bind(insert.get(), i + 1, row.value(columns[size_t(i)].column)) != SQLITE_OK)
                    throw sqliteError(db);
            }
            const int rc = sqlite3_step(insert.get());
            // Resetting before the check readies the statement for the next row's bindings; a
            // failed step still throws.
            sqlite3_reset(insert.get());
            if (rc != SQLITE_DONE)
                throw sqliteError(db);
            ++written;
        });
        execute(db, "COMMIT");
    } catch (...) {
        // ROLLBACK's own result is ignored so the original error is rethrown.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return written;
}

} // namespace sqliterows

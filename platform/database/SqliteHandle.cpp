/*
 * Exposes the raw sqlite3 connection beneath a Qt connection, and wraps that connection's last
 * SQLite error message as a DatabaseError.
 */
#include "database/SqliteHandle.h"


#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

sqlite3 *sqliteHandle(const QSqlDatabase &connection)
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    // Any driver but QSQLITE yields no sqlite3* handle; that counts as not open.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(DatabaseError::Kind::NotOpen);
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    if (!db)
        throw DatabaseError(DatabaseError::Kind::NotOpen);
    return db;
}

DatabaseError sqliteError(sqlite3 *db)
{
    return DatabaseError(DatabaseError::Kind::StatementFailed, {.detail = QString::fromUtf8(sqlite3_errmsg(db))});
}

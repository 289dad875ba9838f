/*
 * Reads the first column of each row a statement yields as 64-bit keys. Server connections go to
 * serverKeys; for file stores the prepared statement is stepped directly through SQLite's C
 * interface.
 */
#include "database/KeySnapshot.h"

#include "database/DatabaseError.h"
#include "database/ServerConnection.h"
#include "database/ServerReads.h"
#include "database/SqliteHandle.h"

#include <sqlite3.h>

std::vector<qint64> readKeys(const QSqlDatabase &connection, const QString &sql)
{
    if (serverconnection::isServer(connection))
        return serverKeys(connection, sql);
    // Straight through the C interface: a million keys through QSqlQuery
    // would cost several times the read itself.
    sqlite3 *db = sqliteHandle(connection);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    // When preparing fails, there is no statement to finalize, so the error is thrown straight
    // away.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        throw sqliteError(db);
    std::vector<qint64> keys;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(statement, 0));
    // Any end other than SQLITE_DONE is an error. It is read from the handle before finalize
    // releases the statement and the error is thrown.
    if (rc != SQLITE_DONE) {
        const DatabaseError error = sqliteError(db);
        sqlite3_finalize(statement);
        throw error;
    }
    sqlite3_finalize(statement);
    return keys;
}

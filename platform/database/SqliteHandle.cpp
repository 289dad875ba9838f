#include "database/SqliteHandle.h"


#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

sqlite3 *sqliteHandle(const QSqlDatabase &connection)
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("База данных не открыта"));
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    if (!db)
        throw DatabaseError(QStringLiteral("База данных не открыта"));
    return db;
}

DatabaseError sqliteError(sqlite3 *db)
{
    return DatabaseError(QStringLiteral("Ошибка базы данных: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

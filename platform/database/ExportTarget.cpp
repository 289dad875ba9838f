#include "database/ExportTarget.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// Takes, and gives back at once, the exclusive lock a database holder keeps;
// a file that is no database at all holds no such lock.
bool heldByAnother(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 0);
    const int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

} // namespace

bool mayReplaceExportTarget(const QString &path)
{
    const QFileInfo target(path);
    if (!target.exists())
        return true;
    // No write permission for anyone is read-only also for an administrator,
    // who could otherwise write anything.
    const bool protectedFile = !(target.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    return target.isFile() && target.isWritable() && !protectedFile && !heldByAnother(path);
}

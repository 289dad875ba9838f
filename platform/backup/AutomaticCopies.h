#pragma once

#include "backup/BackupPlace.h"
#include "backup/CopyCheck.h"
#include "backup/CopyNames.h"

#include <QDateTime>
#include <QStringList>

class Database;

namespace backup {

// A copy written into the backup folder.
struct WrittenCopy {
    QString path;
    CopySummary summary;
};

// Writes a named copy of the database into the place's folder and, once it
// has checked out, prunes the older copies of its group. Throws
// DatabaseError; then neither the database nor the copies already there have
// been touched.
WrittenCopy makeCopy(Database &database, const BackupPlace &place, CopyKind kind, const QDateTime &now,
                     const Progress &progress = {});

// True while the folder holds no daily copy taken on that day.
bool dailyCopyDue(const BackupPlace &place, const QDate &today);

// Keeps the newest daily copies, and the newest copies taken before
// operations, each up to its count; copies that are not whole databases are
// removed and never counted. Copies the operator asked for stay. Half-written
// copies left by a killed program go once they are an hour old. Returns the
// removed files.
QStringList pruneCopies(const BackupPlace &place, CopyKind kind, const QDateTime &now);

} // namespace backup

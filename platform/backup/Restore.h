#pragma once

#include "backup/BackupPlace.h"
#include "backup/CopyCheck.h"

#include <QDateTime>
#include <QString>

class Database;

namespace backup {

// Puts a copy in the place of the database, in two steps so that the caller
// can let go of the database in between:
//   prepare(): checks the copy (a damaged, foreign or newer one is refused
//     with the reason), writes the replacement beside the database and puts
//     the current database aside into the backup folder: a checked copy, or
//     the file as it is when it cannot be opened (kept, never pruned);
//   replace(): closes the database and gives the replacement its name in one
//     step. The caller opens the database again.
// Each step throws DatabaseError; until replace() succeeds the database file
// is the one it was. A file held by another program is refused.
class Restore {
public:
    Restore(Database &current, const QString &copy, const BackupPlace &place);
    ~Restore();
    Restore(const Restore &) = delete;
    Restore &operator=(const Restore &) = delete;

    void prepare(const QDateTime &now, const Progress &progress = {});
    void replace();

    const CopySummary &restored() const { return restored_; }
    // Where the database went before it was replaced; empty when there was
    // no file to put aside.
    QString setAside() const { return setAside_; }

private:
    void putCurrentAside(const QDateTime &now, const Progress &progress);

    Database &current_;
    QString copy_;
    BackupPlace place_;
    QString replacement_;
    QString setAside_;
    CopySummary restored_;
};

// True when another program holds the database file (a second copy of this
// one, say), as opposed to a file that is damaged or missing.
bool heldByAnotherProgram(const QString &path);

} // namespace backup

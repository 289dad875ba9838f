#pragma once

#include "backup/CopyCheck.h"

#include <QString>

class Database;

namespace backup {

// Writes a consistent copy of the open database to `target` with SQLite's
// online backup, while the program keeps holding the file. The copy is
// written under a temporary name, checked (integrity and test count) and only
// then given its name, replacing a file of that name; so a copy cut short by
// a full disk or a kill never passes for a copy. Opens the database when it
// is closed. Throws DatabaseError with the reason; nothing is left behind.
CopySummary writeCopy(Database &source, const QString &target, const Progress &progress = {});

// Copies the pages of the file `source` into a new file `target` (replacing
// one) without checking; for the restore, which has checked the source.
// Throws DatabaseError.
void copyFilePages(const QString &source, const QString &target, const Progress &progress = {});

// Gives the file `from` the name `to` in one step, replacing a file of that
// name, so that the name never stands for half a file. Returns null or the
// reason it failed.
QString replaceFile(const QString &from, const QString &to);

} // namespace backup

#pragma once

#include "database/DatabaseError.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace backup {

// Progress of a long step: a percentage, or -1 while the end cannot be told.
using Progress = std::function<void(int percent)>;

// What a look into a copy found. refusal has no copyFault when the copy can
// be restored; otherwise it says why not, with the facts to word it.
struct CopySummary {
    DatabaseError::Facts refusal;
    qint64 tests = 0;
    QStringList instruments;

    bool usable() const { return refusal.copyFault == DatabaseError::CopyFault::None; }
};

// The newest layout of the test database this program knows; a copy that
// says it is newer was made by a later version and is refused.
inline constexpr int KnownSchemaVersion = 0;

// The whole check before a restore or after writing a copy: an SQLite file
// of a known layout, complete, passing PRAGMA integrity_check, with table
// Tests; then its test count and instruments. The file is only read, with
// the precautions due to a file from anywhere. With a progress, the check
// runs in a second thread on a connection of its own while the calling
// thread reports progress every 30 ms.
CopySummary checkCopy(const QString &path, const Progress &progress = {});

// For lists: the same findings without the integrity check, which on a big
// copy takes seconds.
CopySummary summariseCopy(const QString &path);

// A look at the file's first page and size alone: false for a file that is
// not an SQLite database, is encrypted, or has been cut short.
bool looksComplete(const QString &path);

} // namespace backup

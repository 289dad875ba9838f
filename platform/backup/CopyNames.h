#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace backup {

// Why a copy was taken. Daily and operation copies are pruned, each group to
// its own count; copies the operator asked for, and damaged databases put
// aside before a restore, are never removed by the program.
enum class CopyKind { Daily, Delete, Import, Restore, Manual, Damaged };

// A copy's file name carries the database's name, the local date and time it
// was taken and its kind, e.g. "prom-2024-03-01_09-30-05-daily.mdb"; a second
// copy within the same second gets "-2", "-3" before the extension.
struct CopyName {
    QString prefix;
    QDateTime taken;
    CopyKind kind = CopyKind::Manual;
    int sequence = 1;
};

QString copyFileName(const CopyName &name);
std::optional<CopyName> parseCopyFileName(const QString &fileName);
// The prefix for copies of a database file: its name without extension.
QString copyPrefix(const QString &databasePath);

struct StoredCopy {
    QString path;
    CopyName name;
};

// The copies of one database in a folder, newest first. Files still being
// written (".part") and files of other names are left out.
QList<StoredCopy> listCopies(const QString &folder, const QString &prefix);

// A free name in the folder for a copy taken now; later than every copy
// already there from the same second.
QString newCopyPath(const QString &folder, const QString &prefix, const QDateTime &taken, CopyKind kind);

// The extension of a copy that is still being written; it becomes a copy
// only once it has been checked.
inline constexpr const char *PartialSuffix = ".part";

} // namespace backup

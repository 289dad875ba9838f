/*
 * Writes automatic database copies into a backup folder and bounds how many of each group stay
 * there. makeCopy prepares the folder, writes the copy and only then prunes; pruning keeps the
 * first complete copies in the order listCopies returns them.
 */
#include "backup/AutomaticCopies.h"

#include "backup/DatabaseCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace backup {

namespace {

bool isOperation(CopyKind kind)
{
    // Delete, Import and Restore copies form one group that shares operationCopies.
    return kind == CopyKind::Delete || kind == CopyKind::Import || kind == CopyKind::Restore;
}

// Which pruning group a kind belongs to, and how many of it are kept; 0 for
// kinds that are never pruned.
int keptCount(const BackupPlace &place, CopyKind kind)
{
    if (kind == CopyKind::Daily)
        return place.dailyCopies;
    if (isOperation(kind))
        return place.operationCopies;
    // Any other kind returns 0 and is never pruned.
    return 0;
}

bool sameGroup(CopyKind a, CopyKind b)
{
    return a == b || (isOperation(a) && isOperation(b));
}

void removeStalePartials(const BackupPlace &place, const QDateTime &now, QStringList &removed)
{
    const QDir dir(place.folder);
    const QStringList partials = dir.entryList({place.prefix + QStringLiteral("-*.mdb") + QLatin1String(PartialSuffix)},
                                               QDir::Files);
    for (const QString &file : partials) {
        const QString path = dir.filePath(file);
        // Only partials untouched for over an hour go, so partials modified within the last hour
        // stay.
        if (QFileInfo(path).lastModified().secsTo(now) > 3600 && QFile::remove(path))
            removed.append(path);
    }
}

} // namespace

WrittenCopy makeCopy(Database &database, const BackupPlace &place, CopyKind kind, const QDateTime &now,
                     const Progress &progress)
{
    place.prepareFolder();
    WrittenCopy written;
    written.path = newCopyPath(place.folder, place.prefix, now, kind);
    written.summary = writeCopy(database, written.path, progress);
    // This is reached only after writeCopy returned, so a failed write removes nothing.
    pruneCopies(place, kind, now);
    return written;
}

bool dailyCopyDue(const BackupPlace &place, const QDate &today)
{
    const QList<StoredCopy> copies = listCopies(place.folder, place.prefix);
    for (const StoredCopy &copy : copies) {
        // A half-written copy from today leaves the daily copy due.
        if (copy.name.kind == CopyKind::Daily && copy.name.taken.date() == today && looksComplete(copy.path))
            return false;
    }
    return true;
}

QStringList pruneCopies(const BackupPlace &place, CopyKind kind, const QDateTime &now)
{
    QStringList removed;
    const int keep = keptCount(place, kind);
    // Unpruned kinds also skip the sweep of stale partials.
    if (keep <= 0)
        return removed;
    int kept = 0;
    const QList<StoredCopy> copies = listCopies(place.folder, place.prefix);
    for (const StoredCopy &copy : copies) {
        if (!sameGroup(copy.name.kind, kind))
            continue;
        // With keep 2 and copies A complete, B incomplete, C and D complete, A and C stay while B
        // and D go.
        if (kept < keep && looksComplete(copy.path)) {
            ++kept;
            continue;
        }
        if (QFile::remove(copy.path))
            removed.append(copy.path);
    }
    removeStalePartials(place, now, removed);
    return removed;
}

} // namespace backup

/*
 * Builds and reads the file names of database copies, lists the copies of one database in a
 * folder, and picks a free name for a new copy. copyFileName and parseCopyFileName mirror each
 * other through the shared timestamp format and kind table. listCopies parses every file that
 * matches a coarse pattern and keeps those whose parsed prefix is exactly the one asked for.
 * newCopyPath uses listCopies to place a new copy after any copy from the same second, then skips
 * names already taken on disk.
 */
#include "backup/CopyNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace backup {

namespace {

const char *const TimestampFormat = "yyyy-MM-dd_HH-mm-ss";

struct KindName {
    CopyKind kind;
    const char *name;
};

// kindName gives an empty name for a kind not listed here, and parseCopyFileName rejects such a
// name because its kind part needs at least one letter.
const KindName kindNames[] = {
    {CopyKind::Daily, "daily"},     {CopyKind::Delete, "delete"}, {CopyKind::Import, "import"},
    {CopyKind::Restore, "restore"}, {CopyKind::Manual, "manual"}, {CopyKind::Damaged, "damaged"},
};

QString kindName(CopyKind kind)
{
    for (const KindName &entry : kindNames) {
        if (entry.kind == kind)
            return QLatin1String(entry.name);
    }
    return {};
}

std::optional<CopyKind> kindOf(const QString &name)
{
    for (const KindName &entry : kindNames) {
        if (name == QLatin1String(entry.name))
            return entry.kind;
    }
    return std::nullopt;
}

} // namespace

QString copyFileName(const CopyName &name)
{
    QString fileName = name.prefix + QLatin1Char('-') + name.taken.toString(QLatin1String(TimestampFormat))
                       + QLatin1Char('-') + kindName(name.kind);
    // Sequence 1 carries no suffix, which is why parsing falls back to 1; sequence 2 gives
    // "...-daily-2.mdb".
    if (name.sequence > 1)
        fileName += QLatin1Char('-') + QString::number(name.sequence);
    return fileName + QStringLiteral(".mdb");
}

std::optional<CopyName> parseCopyFileName(const QString &fileName)
{
    // The prefix may itself contain dashes: "my-db-2024-03-01_09-30-05-manual-3.mdb" parses to
    // prefix "my-db", kind manual, sequence 3.
    static const QRegularExpression pattern(QStringLiteral(
        "^(.+)-(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2})-([a-z]+)(?:-([1-9]\\d{0,5}))?\\.mdb$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<CopyKind> kind = kindOf(match.captured(3));
    // An impossible value such as month 13 gives an invalid QDateTime, and the name is rejected.
    const QDateTime taken = QDateTime::fromString(match.captured(2), QLatin1String(TimestampFormat));
    if (!kind || !taken.isValid())
        return std::nullopt;
    CopyName name{match.captured(1), taken, *kind, 1};
    if (match.hasCaptured(4))
        name.sequence = match.captured(4).toInt();
    return name;
}

QString copyPrefix(const QString &databasePath)
{
    const QString base = QFileInfo(databasePath).completeBaseName();
    return base.isEmpty() ? QStringLiteral("prom") : base;
}

QList<StoredCopy> listCopies(const QString &folder, const QString &prefix)
{
    QList<StoredCopy> copies;
    const QDir dir(folder);
    // The pattern also matches copies of a database named "prom-x" when prefix is "prom", hence
    // the prefix comparison after parsing; ".part" files end differently and are never matched.
    const QStringList files = dir.entryList({prefix + QStringLiteral("-*.mdb")}, QDir::Files);
    for (const QString &file : files) {
        const std::optional<CopyName> name = parseCopyFileName(file);
        if (name && name->prefix == prefix)
            copies.append({dir.filePath(file), *name});
    }
    // Within the same second, the higher sequence counts as the newer copy.
    std::sort(copies.begin(), copies.end(), [](const StoredCopy &a, const StoredCopy &b) {
        if (a.name.taken != b.name.taken)
            return a.name.taken > b.name.taken;
        return a.name.sequence > b.name.sequence;
    });
    return copies;
}

QString newCopyPath(const QString &folder, const QString &prefix, const QDateTime &taken, CopyKind kind)
{
    const QDir dir(folder);
    // Seconds only: the name must not promise more precision than it shows.
    CopyName name{prefix, taken.addMSecs(-taken.time().msec()), kind, 1};
    // Copies of any kind taken within the same second stay in the order
    // they were taken.
    for (const StoredCopy &copy : listCopies(folder, prefix)) {
        // With "-daily" and "-import-2" from the same second already present, the new sequence
        // becomes 3.
        if (copy.name.taken == name.taken)
            name.sequence = std::max(name.sequence, copy.name.sequence + 1);
    }
    // This also passes names held by a copy still being written, or by a file listCopies could not
    // parse.
    while (QFileInfo::exists(dir.filePath(copyFileName(name)))
           || QFileInfo::exists(dir.filePath(copyFileName(name) + QLatin1String(PartialSuffix))))
        ++name.sequence;
    return dir.filePath(copyFileName(name));
}

} // namespace backup

/*
 * Recognises an exchange file by its first bytes and reads Jet files through the separate reader
 * process, whose output accesswire decodes. The constructor refuses anything other than Jet 3 or
 * Jet 4 before starting a process, then runs the reader with the path alone to get the table
 * names. readTable starts a fresh run with the path and a table name for each table. A failed run,
 * an unexpected exit code or malformed output ends in a DatabaseError.
 */
#include "database/AccessReader.h"

#include "database/AccessWire.h"
#include "database/DatabaseError.h"

#include <QFile>


namespace {

constexpr char SqliteMagic[] = "SQLite format 3";  // followed by a NUL
constexpr char JetMagic[] = "Standard Jet DB";     // at offset 4, then a NUL
constexpr int JetVersionOffset = 0x14;
constexpr char Jet3Version = 0;
constexpr char Jet4Version = 1;

DatabaseError unreadable(const QString &path)
{
    return DatabaseError(DatabaseError::Kind::AccessUnreadable, {.path = path});
}

} // namespace

ExchangeFileKind detectFileKind(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ExchangeFileKind::Unknown;
    const QByteArray head = file.read(32);
    // sizeof counts the closing NUL, so the first 16 bytes must match exactly; a shorter file
    // fails here.
    if (head.startsWith(QByteArray(SqliteMagic, sizeof SqliteMagic)))
        return ExchangeFileKind::Sqlite;
    // The size test keeps at() inside the bytes read: offset 0x14 exists only in a head of 21
    // bytes or more.
    if (head.size() > JetVersionOffset && head.mid(0, 4) == QByteArray("\x00\x01\x00\x00", 4)
        && head.mid(4, sizeof JetMagic) == QByteArray(JetMagic, sizeof JetMagic)) {
        switch (head.at(JetVersionOffset)) {
        case Jet3Version:
            return ExchangeFileKind::Jet3;
        case Jet4Version:
            return ExchangeFileKind::Jet4;
        default:
            break;
        }
    }
    return ExchangeFileKind::Unknown;
}

int AccessTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        // When two names differ only in case, the first one wins.
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

AccessReader::AccessReader(const QString &path, const AccessReaderLimits &limits)
    : path_(path), limits_(limits)
{
    const ExchangeFileKind kind = detectFileKind(path);
    if (kind != ExchangeFileKind::Jet3 && kind != ExchangeFileKind::Jet4)
        throw unreadable(path);
    const AccessReaderRun run = runAccessReader({path}, limits_);
    if (!run.finished || run.exitCode != accesswire::Done)
        throw unreadable(path);
    tableNames_ = accesswire::readTableNames(run.output, path);
}

bool AccessReader::hasTable(const QString &name) const
{
    return tableNames_.contains(name, Qt::CaseInsensitive);
}

AccessTable AccessReader::readTable(const QString &name) const
{
    const AccessReaderRun run = runAccessReader({path_, name}, limits_);
    // The table counts as absent only when the run ended normally with this exit code; a crash or
    // a passed limit is reported as unreadable.
    if (run.finished && run.exitCode == accesswire::NoSuchTable)
        throw DatabaseError(DatabaseError::Kind::AccessNoTable, {.path = path_, .name = name});
    if (!run.finished || run.exitCode != accesswire::Done)
        throw unreadable(path_);
    return accesswire::readTable(run.output, path_);
}

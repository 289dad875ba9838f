#include "backup/DatabaseCopy.h"

#include "backup/CopyNames.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/SqliteHandle.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace backup {

namespace {

// Pages per step: big enough to cost nothing over one single step, small
// enough for the progress to move several times a second.
constexpr int PagesPerStep = 2048;

using Fault = DatabaseError::CopyFault;
using Facts = DatabaseError::Facts;

Facts reasonOf(int code, sqlite3 *db)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return {.copyFault = Fault::DiskFull};
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return {.copyFault = Fault::NotWritable};
    default:
        return {.detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code)),
                .copyFault = Fault::Refused};
    }
}

[[noreturn]] void fail(const QString &target, Facts reason, DatabaseError::Kind kind = DatabaseError::Kind::CopyNotWritten)
{
    reason.path = target;
    throw DatabaseError(kind, reason);
}

// Copies every page of `source` into a new file; returns no fault or the reason.
Facts backupInto(sqlite3 *source, const QString &destination, const Progress &progress)
{
    QFile::remove(destination);
    sqlite3 *dest = nullptr;
    const QByteArray name = QFile::encodeName(destination);
    int rc = sqlite3_open_v2(name.constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Facts failure;
    if (rc != SQLITE_OK) {
        failure = reasonOf(rc, dest);
    } else if (sqlite3_backup *copy = sqlite3_backup_init(dest, "main", source, "main")) {
        do {
            rc = sqlite3_backup_step(copy, PagesPerStep);
            const int total = sqlite3_backup_pagecount(copy);
            if (progress && total > 0)
                progress(int(100 * qint64(total - sqlite3_backup_remaining(copy)) / total));
        } while (rc == SQLITE_OK);
        sqlite3_backup_finish(copy);
        // The database keeps a write-ahead log, and its first page, copied
        // as it is, would put the copy in that mode too: every later reader
        // of the copy would then leave a log and its index beside it. A copy
        // is one file on its own.
        if (rc == SQLITE_DONE)
            rc = sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK
                ? SQLITE_DONE
                : sqlite3_errcode(dest);
        if (rc != SQLITE_DONE)
            failure = reasonOf(rc, dest);
    } else {
        failure = reasonOf(sqlite3_errcode(dest), dest);
    }
    // Closing writes nothing more; an error here would be one already seen.
    sqlite3_close(dest);
    if (failure.copyFault != Fault::None)
        QFile::remove(destination);
    return failure;
}

qint64 countTests(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    qint64 count = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Tests", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

} // namespace

QString replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), error);
    return error ? QString::fromLocal8Bit(error.message().c_str()) : QString();
}

CopySummary writeCopy(Database &source, const QString &target, const Progress &progress)
{
    const QString absolute = QFileInfo(target).absoluteFilePath();
    if (absolute == QFileInfo(source.path()).absoluteFilePath())
        fail(target, {.copyFault = Fault::IsTheDatabase});
    const QFileInfo folder(QFileInfo(absolute).absolutePath());
    if (!folder.isDir())
        fail(target, {.name = folder.filePath(), .copyFault = Fault::FolderMissing});

    source.open();
    sqlite3 *db = sqliteHandle(source.connection());
    const QString partial = absolute + QLatin1String(PartialSuffix);
    const Facts written = backupInto(db, partial, progress);
    if (written.copyFault != Fault::None)
        fail(target, written);

    const CopySummary summary = checkCopy(partial, progress);
    const qint64 expected = countTests(db);
    Facts failure;
    DatabaseError::Kind kind = DatabaseError::Kind::CopyNotWritten;
    if (!summary.usable()) {
        failure = summary.refusal;
        kind = DatabaseError::Kind::CopyFailedCheck;
    } else if (summary.tests != expected) {
        failure = {.copyFault = Fault::CountMismatch, .found = summary.tests, .expected = expected};
    } else if (const QString renamed = replaceFile(partial, absolute); !renamed.isNull()) {
        failure = {.detail = renamed, .copyFault = Fault::Refused};
    }
    if (failure.copyFault != Fault::None) {
        QFile::remove(partial);
        fail(target, failure, kind);
    }
    return summary;
}

void copyFilePages(const QString &source, const QString &target, const Progress &progress)
{
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(source);
    const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const Facts failure = rc == SQLITE_OK ? backupInto(db, target, progress) : reasonOf(rc, db);
    sqlite3_close(db);
    if (failure.copyFault != Fault::None)
        fail(target, failure);
}

} // namespace backup

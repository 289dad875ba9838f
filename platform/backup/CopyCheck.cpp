#include "backup/CopyCheck.h"

#include "database/SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <chrono>
#include <future>

namespace backup {

namespace {

using Fault = DatabaseError::CopyFault;

// What the first 100 bytes of the file say about it, or why they are wrong.
DatabaseError::Facts headerProblem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {.detail = file.errorString(), .copyFault = Fault::Unreadable};
    const QByteArray header = file.read(100);
    if (header.size() == 0)
        return {.copyFault = Fault::Empty};
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return {.copyFault = Fault::NotSqlite};
    const auto byte = [&](int at) { return quint32(quint8(header[at])); };
    const auto word = [&](int at) { return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3); };
    quint32 pageSize = byte(16) << 8 | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return {.copyFault = Fault::NotSqlite};
    // The page count is valid only when written by a version that keeps it
    // (its "valid-for" number equals the change counter).
    if (word(92) == word(24)) {
        const qint64 expected = qint64(pageSize) * word(28);
        if (file.size() < expected)
            return {.copyFault = Fault::Truncated, .found = file.size(), .expected = expected};
    }
    return {};
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString &path)
    {
        const QByteArray uri = (QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
                                + QStringLiteral("?mode=ro"))
                                   .toUtf8();
        rc_ = sqlite3_open_v2(uri.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc_ == SQLITE_OK) {
            // A copy may come from anywhere: its schema runs no functions
            // and cannot be turned against the file.
            sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
            sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        }
    }
    ~ReadOnlyFile() { sqlite3_close(db_); }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool opened() const { return rc_ == SQLITE_OK; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }

    // Runs a statement and hands over each row; false (see error()) when it fails.
    bool forEachRow(const char *sql, const std::function<void(sqlite3_stmt *)> &row) const
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            row(statement);
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3 *db_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

QString text(sqlite3_stmt *statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
}

// Layout, table and contents; integrityCheck adds the slow page-by-page look.
CopySummary inspect(const QString &path, bool integrityCheck)
{
    CopySummary summary;
    if (!QFileInfo(path).isFile()) {
        summary.refusal = {.copyFault = Fault::Missing};
        return summary;
    }
    summary.refusal = headerProblem(path);
    if (!summary.usable())
        return summary;
    const ReadOnlyFile file(path);
    if (!file.opened()) {
        summary.refusal = {.detail = file.error(), .copyFault = Fault::Unopened};
        return summary;
    }
    int version = 0;
    if (!file.forEachRow("PRAGMA user_version", [&](sqlite3_stmt *s) { version = sqlite3_column_int(s, 0); })) {
        summary.refusal = {.detail = file.error(), .copyFault = Fault::Unrecognised};
        return summary;
    }
    if (version > KnownSchemaVersion) {
        summary.refusal = {.copyFault = Fault::Newer};
        return summary;
    }
    if (integrityCheck) {
        QStringList problems;
        const bool ran = file.forEachRow("PRAGMA integrity_check(5)",
                                         [&](sqlite3_stmt *s) { problems.append(text(s, 0)); });
        if (!ran || problems != QStringList{QStringLiteral("ok")}) {
            summary.refusal = {.detail = ran ? problems.join(QStringLiteral("; ")) : file.error(),
                               .copyFault = Fault::Damaged};
            return summary;
        }
    }
    const QByteArray readsTests = (sqliteDialect().selectAll() + QStringLiteral(" LIMIT 0")).toUtf8();
    if (!file.forEachRow(readsTests.constData(), [](sqlite3_stmt *) {})) {
        summary.refusal = {.copyFault = Fault::NoTestsTable};
        return summary;
    }
    const bool counted = file.forEachRow("SELECT count(*) FROM Tests",
                                         [&](sqlite3_stmt *s) { summary.tests = sqlite3_column_int64(s, 0); })
                         && file.forEachRow("SELECT DISTINCT DeviceID FROM Tests WHERE DeviceID IS NOT NULL"
                                            " ORDER BY DeviceID",
                                            [&](sqlite3_stmt *s) { summary.instruments.append(text(s, 0)); });
    if (!counted)
        summary.refusal = {.detail = file.error(), .copyFault = Fault::Damaged};
    return summary;
}

} // namespace

CopySummary checkCopy(const QString &path, const Progress &progress)
{
    if (!progress)
        return inspect(path, true);
    // The integrity check walks each b-tree in one step that can take a
    // second on a big file, with no chance to report in between; on a
    // connection of its own in a second thread it leaves the caller's thread
    // free to report, and so the window free to repaint.
    std::future<CopySummary> check = std::async(std::launch::async, [path] { return inspect(path, true); });
    while (check.wait_for(std::chrono::milliseconds(30)) != std::future_status::ready)
        progress(-1);
    return check.get();
}

CopySummary summariseCopy(const QString &path)
{
    return inspect(path, false);
}

bool looksComplete(const QString &path)
{
    return headerProblem(path).copyFault == Fault::None;
}

} // namespace backup

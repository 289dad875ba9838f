/*
 * Opens SQLite files read-only and reads their TestsExport table under limits: no trust in the
 * schema, defensive mode, a cap on value size and a deadline looked at every StepsPerCheck steps
 * by a progress handler. CheckedFile sets these on its own connection before querying anything,
 * then checks that TestsExport is an ordinary table holding every imported column; both free
 * functions build one, and readExchangeRows reads through it. Guard puts the same settings on an
 * existing Qt connection and restores the earlier values when destroyed.
 */
#include "database/UntrustedSqlite.h"

#include "database/AccessTestsExport.h"
#include "database/DatabaseError.h"
#include "database/SqliteHandle.h"
#include "database/SqliteRows.h"

#include <QFile>

#include <sqlite3.h>

namespace {

// No field of a test comes near this; a larger value is not a test.
constexpr int MaxValueBytes = 1 << 20;
// How many virtual-machine steps pass between looks at the clock.
constexpr int StepsPerCheck = 10000;

// SQLite calls this from the progress handler; a nonzero return interrupts the running statement,
// so a query ends once the deadline has expired.
int pastDeadline(void *deadline)
{
    return static_cast<const QDeadlineTimer *>(deadline)->hasExpired() ? 1 : 0;
}

using Kind = DatabaseError::Kind;

// Wraps SQLite's latest error message for this connection as ImportUnfit, with the file's path.
DatabaseError unfit(const QString &path, sqlite3 *db)
{
    return DatabaseError(Kind::ImportUnfit, {.path = path, .detail = QString::fromUtf8(sqlite3_errmsg(db))});
}

class Connection {
public:
    explicit Connection(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        // Read-only without a create flag, so a missing file fails here instead of becoming an
        // empty database.
        if (sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw unfit(path, db_);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    sqlite3 *handle() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

// The texts of the first column of every row, or an error.
QStringList firstColumn(sqlite3 *db, const char *sql, const QString &path)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw unfit(path, db);
    QStringList values;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    // Any ending other than SQLITE_DONE, an interrupt from the deadline included, is reported only
    // after the statement has been finalized.
    if (rc != SQLITE_DONE)
        throw unfit(path, db);
    return values;
}

// Sets the flag and gives back the value it had.
int setFlag(sqlite3 *db, int flag, int value)
{
    int before = 0;
    // A value of -1 only queries the current setting into before; the second call then sets the
    // new one.
    sqlite3_db_config(db, flag, -1, &before);
    sqlite3_db_config(db, flag, value, nullptr);
    return before;
}

} // namespace

namespace untrusted {

namespace {

// A read-only connection to a stranger's file under the protections of a
// Guard, its TestsExport checked.
class CheckedFile {
public:
    CheckedFile(const QString &path, std::chrono::milliseconds budget)
        : connection_(path)
        , deadline_(budget)
    {
        // The limits go on before the first query, so even reading the schema runs under the
        // deadline and the size cap.
        sqlite3 *db = connection_.handle();
        setFlag(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
        setFlag(db, SQLITE_DBCONFIG_DEFENSIVE, 1);
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
        sqlite3_progress_handler(db, StepsPerCheck, pastDeadline, &deadline_);

        const QStringList kinds = firstColumn(
            db, "SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = 'TestsExport' COLLATE NOCASE",
            path);
        // No row means nothing named TestsExport; anything other than exactly one row of kind
        // "table", such as a view or a virtual table, is refused.
        if (kinds.isEmpty())
            throw DatabaseError(Kind::NoExportTable, {.path = path});
        if (kinds != QStringList{QStringLiteral("table")})
            throw DatabaseError(Kind::ExportNotATable, {.path = path});
        // Generated and hidden columns would compute what the file's author chose.
        const QStringList columns
            = firstColumn(db, "SELECT name FROM pragma_table_xinfo('TestsExport') WHERE hidden = 0", path);
        // Names compare without regard to case, as SQLite's column names do; columns with hidden
        // nonzero were left out above, so they never satisfy a needed name.
        for (const QString &needed : importedColumns()) {
            if (!columns.contains(needed, Qt::CaseInsensitive))
                throw DatabaseError(Kind::ExportColumnMissing, {.path = path, .name = needed});
        }
    }
    sqlite3 *handle() const { return connection_.handle(); }

private:
    Connection connection_;
    QDeadlineTimer deadline_;
};

} // namespace

void checkExchangeFile(const QString &path, std::chrono::milliseconds budget)
{
    const CheckedFile file(path, budget);
}

void readExchangeRows(const QString &path, const RowSink &sink, std::chrono::milliseconds budget)
{
    // The constructor throws before any row is read when a check fails.
    const CheckedFile file(path, budget);
    // The sending workplace's Counter means nothing here, and a file need
    // not have one.
    const QString select = QStringLiteral("SELECT NULL, %1 FROM TestsExport")
                               .arg(teststable::nameList(teststable::carriedColumns()));
    try {
        sqliterows::read(file.handle(), select, sink);
    } catch (const DatabaseError &error) {
        // Only a failed statement is recast as ImportUnfit carrying this file's path; every other
        // kind passes on unchanged.
        if (error.kind() != Kind::StatementFailed)
            throw;
        throw DatabaseError(Kind::ImportUnfit, {.path = path, .detail = error.detail()});
    }
}

Guard::Guard(const QSqlDatabase &connection, std::chrono::milliseconds budget)
    : db_(sqliteHandle(connection)), deadline_(budget)
{
    // Each setter returns the value in force before, kept so the destructor can put it back.
    trustedSchema_ = setFlag(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
    defensive_ = setFlag(db_, SQLITE_DBCONFIG_DEFENSIVE, 1);
    maxLength_ = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    sqlite3_progress_handler(db_, StepsPerCheck, pastDeadline, &deadline_);
}

Guard::~Guard()
{
    // Undoes the constructor in reverse, removing the progress handler first, since it points at
    // deadline_, which ends with the Guard.
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, maxLength_);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, defensive_, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, trustedSchema_, nullptr);
}

} // namespace untrusted

#include "database/TestStore.h"

#include "database/Database.h"
#include "database/JetLiteral.h"
#include "database/ListQuery.h"
#include "database/SqliteHandle.h"
#include "database/SqlDialect.h"
#include "database/TestRowColumns.h"

#include <sqlite3.h>

#include <vector>

namespace teststore {

namespace {

// The duplicate test with its four values left open, in the order
// instrument, test number, day, time of day.
const QString duplicateTest = QStringLiteral(
    "SELECT TOP 1 [Counter] FROM Tests WHERE DeviceID=? AND SerialNo=? AND DateValue([DateTime])=?"
    " AND TimeValue([DateTime])=?");
// The same test as the Jet translation renders it, prepared once per
// download instead of translated once per test.
const QString duplicateLookup = QStringLiteral(
    "SELECT [Counter] FROM Tests WHERE DeviceID=? AND SerialNo=? AND (substr([DateTime],1,10)||' 00:00:00')=?"
    " AND substr([DateTime],12,8)=? LIMIT 1");

[[noreturn]] void failWith(sqlite3 *db)
{
    throw DatabaseError(QStringLiteral("Ошибка базы данных: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

void execute(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        failWith(db);
}

class Statement {
public:
    Statement(sqlite3 *db, const QString &sql)
        : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement_, nullptr) != SQLITE_OK)
            failWith(db);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const QString &text)
    {
        if (text.isNull()) {
            sqlite3_bind_null(statement_, index);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, qint32 number) { sqlite3_bind_int(statement_, index, number); }
    void bind(int index, const QVariant &value)
    {
        if (value.typeId() == QMetaType::QString || value.isNull())
            bind(index, value.toString());
        else
            sqlite3_bind_int64(statement_, index, value.toLongLong());
    }
    void bind(int index, const QByteArray &utf8)
    {
        sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }

    // True when the statement yielded a row.
    bool step()
    {
        const int result = sqlite3_step(statement_);
        sqlite3_reset(statement_);
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            failWith(db_);
        return result == SQLITE_ROW;
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *statement_ = nullptr;
};

// One download's storing: the rows of the open transaction wait in `batch`
// until their commit. The transaction opens with the first duplicate test
// after a commit, so the tests run inside it: a read outside a transaction
// would be a transaction of its own, and a download of known tests is
// nothing but reads.
class Storing {
public:
    Storing(sqlite3 *db, const QString &deviceId, ListQuery *list)
        : db_(db)
        , lookup_(db, duplicateLookup)
        , insert_(db, sqliteDialect().insert(teststable::tableName, teststable::carriedColumns()))
        , deviceId_(deviceId)
        , list_(list)
    {
        lookup_.bind(1, deviceId);
    }

    // `when` is the test's date-time as the column holds it.
    bool isKnown(const TestRow &test, const QByteArray &when)
    {
        // The day and the time of day in the column's own form, as the
        // translator turns the Jet literals of the duplicate test into them.
        enter();
        lookup_.bind(2, test.serialNo);
        lookup_.bind(3, when.left(10) + " 00:00:00");
        lookup_.bind(4, when.mid(11, 8));
        return lookup_.step();
    }

    void append(const TestRow &test)
    {
        enter();
        TestRow stored = test;
        stored.deviceId = deviceId_;
        const QVariantList values = testcolumns::carriedValues(stored);
        for (int i = 0; i < values.size(); ++i)
            insert_.bind(i + 1, values.at(i));
        insert_.step();
        batch_.push_back(sqlite3_last_insert_rowid(db_));
    }

    int pending() const { return int(batch_.size()); }

    void commit()
    {
        if (!open_)
            return;
        execute(db_, "COMMIT");
        open_ = false;
        if (list_)
            list_->adoptAppended(batch_);
        committed_ += int(batch_.size());
        batch_.clear();
    }

    // After an error: keeps what the open transaction still holds when
    // SQLite kept it (an aborted statement undoes only itself), drops it when
    // SQLite rolled it back or it cannot be committed.
    int salvage()
    {
        if (open_ && sqlite3_get_autocommit(db_) == 0) {
            try {
                commit();
            } catch (const DatabaseError &) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        open_ = false;
        batch_.clear();
        return committed_;
    }

private:
    void enter()
    {
        if (open_)
            return;
        execute(db_, "BEGIN IMMEDIATE");
        open_ = true;
    }

    sqlite3 *db_;
    Statement lookup_;
    Statement insert_;
    QString deviceId_;
    ListQuery *list_;
    std::vector<qint64> batch_;
    bool open_ = false;
    int committed_ = 0;
};

} // namespace

QString duplicateTestStatement(const QString &deviceId, qint32 serialNo, const WallClock &dateTime)
{
    // The time is written with colons whatever the regional settings say:
    // a separator taken from them could let a known test in twice.
    const QString values[] = {jet::quoted(deviceId), QString::number(serialNo), jet::dateLiteral(dateTime.date()),
                              jet::quoted(jet::timeText(dateTime.time()))};
    QString statement;
    int next = 0;
    for (const QChar c : duplicateTest)
        statement += c == QLatin1Char('?') ? values[next++] : QString(c);
    return statement;
}

void checkWritable(Database &database)
{
    database.open();
    sqlite3 *db = sqliteHandle(database.connection());
    if (sqlite3_db_readonly(db, "main") == 1)
        throw DatabaseError(QStringLiteral("База данных %1 открыта только для чтения").arg(database.path()));
    // Taking the write lock and letting it go writes nothing but shows that
    // a write would be let in.
    execute(db, "BEGIN IMMEDIATE");
    execute(db, "ROLLBACK");
}

Counts store(Database &database, const QString &deviceId, const QList<TestRow> &tests, const Progress &progress,
             ListQuery *list)
{
    database.open();
    sqlite3 *db = sqliteHandle(database.connection());
    // Each committed batch must survive a power cut.
    execute(db, "PRAGMA synchronous=FULL");
    Counts counts;
    Storing storing(db, deviceId, list);
    try {
        for (const TestRow &test : tests) {
            ++counts.loaded;
            const QByteArray when = test.dateTime.toStoredText().toUtf8();
            if (test.dateTime.isValid() && !storing.isKnown(test, when)) {
                storing.append(test);
                ++counts.added;
                if (storing.pending() == BatchRows)
                    storing.commit();
            }
            if (progress)
                progress(counts);
        }
        storing.commit();
    } catch (const DatabaseError &error) {
        const int kept = storing.salvage();
        throw StoreError(error.message(), {counts.loaded, kept});
    }
    return counts;
}

} // namespace teststore

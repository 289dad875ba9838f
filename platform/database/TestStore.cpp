#include "database/TestStore.h"

#include "database/Database.h"
#include "database/JetLiteral.h"
#include "database/ListQuery.h"
#include "database/SqliteHandle.h"
#include "database/SqlDialect.h"
#include "database/TestRowColumns.h"

#include <QElapsedTimer>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace teststore {

namespace {

// The duplicate test with its four values left open, in the order
// instrument, test number, day, time of day.
const QString duplicateTest = QStringLiteral(
    "SELECT TOP 1 [Counter] FROM Tests WHERE DeviceID=? AND SerialNo=? AND DateValue([DateTime])=?"
    " AND TimeValue([DateTime])=?");
// The stored tests of one instrument within a range of test numbers, with
// the date-time whose day and time of day the duplicate test compares.
const QString storedInRange = QStringLiteral(
    "SELECT SerialNo, DateTime FROM Tests WHERE DeviceID=? AND SerialNo BETWEEN ? AND ?");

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
    void bind(int index, qint64 number) { sqlite3_bind_int64(statement_, index, number); }

    // Runs a statement that yields no rows.
    void step()
    {
        const int result = sqlite3_step(statement_);
        sqlite3_reset(statement_);
        if (result != SQLITE_DONE)
            failWith(db_);
    }

    // The next row of a query; false after the last.
    bool next()
    {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW)
            return true;
        sqlite3_reset(statement_);
        if (result != SQLITE_DONE)
            failWith(db_);
        return false;
    }
    qint32 integer(int column) const { return sqlite3_column_int(statement_, column); }
    QByteArray text(int column) const
    {
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement_, column)),
                          sqlite3_column_bytes(statement_, column));
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *statement_ = nullptr;
};

// A test as the duplicate rule tells tests apart within one instrument:
// its number, day and time of day, the last two as the column holds them
// (a shorter text leaves the rest zero, so it never equals a full one).
struct Identity {
    qint32 serialNo = 0;
    std::array<char, 18> dayAndTime{};

    Identity(qint32 serial, const QByteArray &when)
        : serialNo(serial)
    {
        std::copy_n(when.constData(), std::min<qsizetype>(when.size(), 10), dayAndTime.begin());
        if (when.size() > 11)
            std::copy_n(when.constData() + 11, std::min<qsizetype>(when.size() - 11, 8), dayAndTime.begin() + 10);
    }
    bool operator==(const Identity &other) const = default;
};

size_t qHash(const Identity &identity, size_t seed = 0)
{
    return qHashMulti(seed, identity.serialNo, QByteArrayView(identity.dayAndTime.data(), identity.dayAndTime.size()));
}

// One download's storing. The instrument's stored tests that the download
// could repeat (its test numbers' range) are read once, in the first
// transaction, instead of one look-up per test: a download of known tests
// costs one range read of the index. The file is held by this connection
// alone, so nothing can join them before the appends. The rows of the open
// transaction wait in `batch` until their commit.
class Storing {
public:
    Storing(sqlite3 *db, const QString &deviceId, const Batching &batching, ListQuery *list)
        : db_(db)
        , insert_(db, sqliteDialect().insert(teststable::tableName, teststable::carriedColumns()))
        , deviceId_(deviceId)
        , batching_(batching)
        , list_(list)
    {
    }

    // Reads which of `tests` the file already holds; `when` holds each
    // test's date-time as the column holds it.
    void readKnown(const QList<TestRow> &tests, const QList<QByteArray> &when)
    {
        QSet<Identity> wanted;
        qint32 lowest = std::numeric_limits<qint32>::max();
        qint32 highest = std::numeric_limits<qint32>::min();
        for (int i = 0; i < tests.size(); ++i) {
            if (!tests.at(i).dateTime.isValid())
                continue;
            wanted.insert(Identity(tests.at(i).serialNo, when.at(i)));
            lowest = std::min(lowest, tests.at(i).serialNo);
            highest = std::max(highest, tests.at(i).serialNo);
        }
        enter();
        if (wanted.isEmpty())
            return;
        Statement range(db_, storedInRange);
        range.bind(1, deviceId_);
        range.bind(2, lowest);
        range.bind(3, highest);
        while (range.next()) {
            const Identity stored(range.integer(0), range.text(1));
            if (wanted.contains(stored))
                known_.insert(stored);
        }
    }

    // True when the test was known before, or stored by this download.
    bool isKnown(const Identity &identity) const { return known_.contains(identity); }

    void append(const TestRow &test, const Identity &identity)
    {
        enter();
        TestRow stored = test;
        stored.deviceId = deviceId_;
        testcolumns::takeCarried(stored, [this](int position, const auto &value) { insert_.bind(position, value); });
        insert_.step();
        batch_.push_back(sqlite3_last_insert_rowid(db_));
        known_.insert(identity);
        if (int(batch_.size()) >= batching_.rows || opened_.elapsed() >= batching_.age.count())
            commit();
    }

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
        opened_.start();
    }

    sqlite3 *db_;
    Statement insert_;
    QString deviceId_;
    Batching batching_;
    ListQuery *list_;
    QSet<Identity> known_;
    std::vector<qint64> batch_;
    QElapsedTimer opened_;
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
             ListQuery *list, const Batching &batching)
{
    database.open();
    sqlite3 *db = sqliteHandle(database.connection());
    // Each committed batch must survive a power cut.
    execute(db, "PRAGMA synchronous=FULL");
    Counts counts;
    Storing storing(db, deviceId, batching, list);
    try {
        QList<QByteArray> when;
        when.reserve(tests.size());
        for (const TestRow &test : tests)
            when.append(test.dateTime.toStoredText().toUtf8());
        storing.readKnown(tests, when);
        for (int i = 0; i < tests.size(); ++i) {
            const TestRow &test = tests.at(i);
            ++counts.loaded;
            if (test.dateTime.isValid()) {
                const Identity stored(test.serialNo, when.at(i));
                if (!storing.isKnown(stored)) {
                    storing.append(test, stored);
                    ++counts.added;
                }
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

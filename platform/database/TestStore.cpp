#include "database/TestStore.h"

#include "database/Database.h"
#include "database/JetLiteral.h"
#include "database/ListQuery.h"
#include "database/ServerStoreWriter.h"
#include "database/SqliteHandle.h"
#include "database/SqlDialect.h"
#include "database/StoreWriter.h"
#include "database/TestRowColumns.h"

#include <QElapsedTimer>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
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

void execute(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw sqliteError(db);
}

class Statement {
public:
    Statement(sqlite3 *db, const QString &sql)
        : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement_, nullptr) != SQLITE_OK)
            throw sqliteError(db);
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
            throw sqliteError(db_);
    }

    // The next row of a query; false after the last.
    bool next()
    {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW)
            return true;
        sqlite3_reset(statement_);
        if (result != SQLITE_DONE)
            throw sqliteError(db_);
        return false;
    }
    qint32 integer(int column) const { return sqlite3_column_int(statement_, column); }
    // Valid until the next step.
    QByteArrayView text(int column) const
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
        return QByteArrayView(bytes, sqlite3_column_bytes(statement_, column));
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

    Identity(qint32 serial, QByteArrayView when)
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

class SqliteWriter final : public StoreWriter {
public:
    SqliteWriter(sqlite3 *db, const QString &deviceId)
        : db_(db)
        , insert_(db, sqliteDialect().insert(teststable::tableName, teststable::carriedColumns()))
        , deviceId_(deviceId)
    {
        // Each committed batch must survive a power cut.
        execute(db_, "PRAGMA synchronous=FULL");
    }

    void begin() override { execute(db_, "BEGIN IMMEDIATE"); }
    // The file is held by this connection alone.
    bool shared() const override { return false; }

    void readStored(qint32 lowest, qint32 highest,
                    const std::function<void(qint32, QByteArrayView)> &found) override
    {
        Statement range(db_, storedInRange);
        range.bind(1, deviceId_);
        range.bind(2, lowest);
        range.bind(3, highest);
        while (range.next())
            found(range.integer(0), range.text(1));
    }

    qint64 insert(const TestRow &test) override
    {
        testcolumns::takeCarried(test, [this](int position, const auto &value) { insert_.bind(position, value); });
        insert_.step();
        return sqlite3_last_insert_rowid(db_);
    }

    void commit() override { execute(db_, "COMMIT"); }
    bool transactionUsable() override { return sqlite3_get_autocommit(db_) == 0; }
    void rollback() override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

private:
    sqlite3 *db_;
    Statement insert_;
    QString deviceId_;
};

// One download's storing. The instrument's stored tests that the download
// could repeat (its test numbers' range) are read in one go instead of one
// look-up per test: a download of known tests costs one range read of the
// index. A file is held by this connection alone, so one read in the first
// transaction serves the whole download; on a shared server each transaction
// reads again under its instrument lock, so nothing another workplace stored
// in between is stored twice. The rows of the open transaction wait in
// `batch` until their commit.
class Storing {
public:
    Storing(StoreWriter &writer, const QString &deviceId, const Batching &batching, ListQuery *list)
        : writer_(writer)
        , deviceId_(deviceId)
        , batching_(batching)
        , list_(list)
    {
    }

    // Notes which of `tests` could be known; `when` holds each test's
    // date-time as the column holds it. Reads the stored ones.
    void readKnown(const QList<TestRow> &tests, const QList<QByteArray> &when)
    {
        for (int i = 0; i < tests.size(); ++i) {
            if (!tests.at(i).dateTime.isValid())
                continue;
            known_.insert(Identity(tests.at(i).serialNo, when.at(i)), false);
            lowest_ = std::min(lowest_, tests.at(i).serialNo);
            highest_ = std::max(highest_, tests.at(i).serialNo);
        }
        enter();
    }

    // True when the test was known before, or stored by this download. Asked
    // inside the transaction that would append it, which on a server is the
    // one that read the instrument's tests last.
    bool isKnown(const Identity &identity)
    {
        enter();
        return known_.value(identity, false);
    }

    void append(const TestRow &test, const Identity &identity)
    {
        enter();
        TestRow stored = test;
        stored.deviceId = deviceId_;
        batch_.push_back(writer_.insert(stored));
        known_.insert(identity, true);
        if (int(batch_.size()) >= batching_.rows || opened_.elapsed() >= batching_.age.count())
            commit();
    }

    void commit()
    {
        if (!open_)
            return;
        writer_.commit();
        open_ = false;
        if (list_)
            list_->adoptAppended(batch_);
        committed_ += int(batch_.size());
        batch_.clear();
    }

    // After an error: keeps what the open transaction still holds when the
    // store kept it, drops it when the store rolled it back or it cannot be
    // committed.
    int salvage()
    {
        if (open_) {
            bool kept = false;
            if (writer_.transactionUsable()) {
                try {
                    commit();
                    kept = true;
                } catch (const DatabaseError &) {
                }
            }
            if (!kept)
                writer_.rollback();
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
        writer_.begin();
        open_ = true;
        opened_.start();
        if ((read_ && !writer_.shared()) || known_.isEmpty())
            return;
        writer_.readStored(lowest_, highest_, [this](qint32 serialNo, QByteArrayView when) {
            const auto test = known_.find(Identity(serialNo, when));
            if (test != known_.end())
                *test = true;
        });
        read_ = true;
    }

    StoreWriter &writer_;
    QString deviceId_;
    Batching batching_;
    ListQuery *list_;
    qint32 lowest_ = std::numeric_limits<qint32>::max();
    qint32 highest_ = std::numeric_limits<qint32>::min();
    bool read_ = false;
    // The download's tests, each marked once found stored or stored by this
    // download, so that each stored row read costs one look-up.
    QHash<Identity, bool> known_;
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
    if (database.location().isServer()) {
        checkServerWritable(database);
        return;
    }
    sqlite3 *db = sqliteHandle(database.connection());
    if (sqlite3_db_readonly(db, "main") == 1)
        throw DatabaseError(DatabaseError::Kind::ReadOnly, {.path = database.path()});
    // Taking the write lock and letting it go writes nothing but shows that
    // a write would be let in.
    execute(db, "BEGIN IMMEDIATE");
    execute(db, "ROLLBACK");
}

Counts store(Database &database, const QString &deviceId, const QList<TestRow> &tests, const Progress &progress,
             ListQuery *list, const Batching &batching)
{
    database.open();
    const std::unique_ptr<StoreWriter> writer = database.location().isServer()
        ? serverWriter(database, deviceId)
        : std::make_unique<SqliteWriter>(sqliteHandle(database.connection()), deviceId);
    Counts counts;
    Storing storing(*writer, deviceId, batching, list);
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
        throw StoreError(error, {counts.loaded, kept});
    }
    return counts;
}

} // namespace teststore

/*
 * Stores tests on a server store through libpq. ServerWriter prepares a uniquely named INSERT
 * returning Counter for its lifetime, and each storing transaction begins by taking a
 * transaction-scoped advisory lock keyed on the instrument number. Within it readStored lists the
 * instrument's tests in a test-number range and insert appends one, returning the Counter the
 * server gave it; commit sends the change notice only after an insert. instrumentLockKey builds
 * the key expression shared with other appenders, and checkServerWritable asks the server whether
 * an insert into Tests would be taken now.
 */
#include "database/ServerStoreWriter.h"

#include "database/Database.h"
#include "database/ServerConnection.h"
#include "database/ServerResult.h"
#include "database/SqlDialect.h"
#include "database/TestRowColumns.h"

#include <QAtomicInt>

#include <type_traits>
#include <vector>


namespace teststore {

namespace {

// Prepared statements live as long as the connection: each storing names
// its own and drops it at its end (or with a lost connection).
QAtomicInt storings;

// The instrument's stored tests within a range of test numbers, the
// instrument number compared without regard to case (the column is
// caseless), as in the file.
const char *const storedInRange
    = "SELECT SerialNo, DateTime FROM Tests WHERE DeviceID=$1 AND SerialNo BETWEEN $2 AND $3";

class ServerWriter final : public StoreWriter {
public:
    ServerWriter(const QSqlDatabase &connection, const QString &deviceId)
        : connection_(connection)
        , conn_(serverconnection::handle(connection))
        , device_(deviceId.toUtf8())
    {
        // Two writers on one connection must not prepare the same name, so each takes the next
        // number.
        const QByteArray suffix = QByteArray::number(storings.fetchAndAddRelaxed(1));
        insertName_ = "promilog_append_test_" + suffix;
        const QByteArray insert = (postgresDialect().insert(teststable::tableName, teststable::carriedColumns())
                                   + QLatin1StringView(" RETURNING Counter"))
                                      .toUtf8();
        // One parameter per carried column; with no types given, the server infers them from the
        // target columns.
        prepare(insertName_, insert.constData(), int(teststable::carriedColumns().size()));
    }

    // With a lost connection the session, and its prepared statement with it, is already gone.
    ~ServerWriter() override
    {
        if (PQstatus(conn_) == CONNECTION_OK)
            PQclear(PQexec(conn_, ("DEALLOCATE " + insertName_).constData()));
    }

private:
    void prepare(const QByteArray &name, const char *sql, int parameters)
    {
        const ServerResult result(PQprepare(conn_, name.constData(), sql, parameters, nullptr));
        if (!result.ok())
            fail();
    }

    [[noreturn]] void fail()
    {
        throw serverconnection::failure(connection_, QString::fromUtf8(PQerrorMessage(conn_)));
    }

    void run(const char *sql)
    {
        const ServerResult result(PQexec(conn_, sql));
        if (!result.ok())
            fail();
    }

    bool shared() const override { return true; }

    void begin() override
    {
        inserted_ = false;
        // Built once; the lock key is computed on the server from parameter $1, the instrument
        // number.
        static const QByteArray instrumentLock
            = ("SELECT pg_advisory_xact_lock(" + instrumentLockKey(QStringLiteral("$1")) + ')').toUtf8();
        // The lock is taken after BEGIN because a transaction-scoped lock is held until COMMIT or
        // ROLLBACK; outside a transaction it would be released at once.
        run("BEGIN");
        const char *values[] = {device_.constData()};
        const ServerResult result(PQexecParams(conn_, instrumentLock.constData(), 1, nullptr, values, nullptr, nullptr, 0));
        if (!result.ok())
            fail();
    }

    void readStored(qint32 lowest, qint32 highest,
                    const std::function<void(qint32, QByteArrayView)> &found) override
    {
        // The bounds travel as text parameters, and SerialNo comes back as text parsed with toInt.
        const QByteArray low = QByteArray::number(lowest);
        const QByteArray high = QByteArray::number(highest);
        const char *values[] = {device_.constData(), low.constData(), high.constData()};
        const ServerResult result(PQexecParams(conn_, storedInRange, 3, nullptr, values, nullptr, nullptr, 0));
        if (!result.ok())
            fail();
        // Each view passed to `found` points into this result, which is cleared when readStored
        // returns, so `found` must copy what it keeps.
        for (int i = 0; i < PQntuples(result.get()); ++i)
            found(QByteArray(PQgetvalue(result.get(), i, 0)).toInt(),
                  QByteArrayView(PQgetvalue(result.get(), i, 1), PQgetlength(result.get(), i, 1)));
    }

    // takeCarried reports 1-based positions matching $1, $2 and so on; a null QString leaves its
    // pointer null, which libpq sends as SQL NULL, while texts keeps every other value's bytes
    // alive until the statement has run.
    qint64 insert(const TestRow &test) override
    {
        const size_t carried = teststable::carriedColumns().size();
        std::vector<QByteArray> texts(carried);
        std::vector<const char *> pointers(carried, nullptr);
        testcolumns::takeCarried(test, [&](int position, const auto &value) {
            QByteArray &text = texts[size_t(position - 1)];
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QString>) {
                if (value.isNull())
                    return;
                text = value.toUtf8();
            } else {
                text = QByteArray::number(value);
            }
            pointers[size_t(position - 1)] = text.constData();
        });
        const ServerResult result(
            PQexecPrepared(conn_, insertName_.constData(), int(pointers.size()), pointers.data(), nullptr, nullptr, 0));
        // RETURNING Counter yields exactly one row for the one inserted test; anything else is
        // treated as a failure.
        if (!result.ok() || PQntuples(result.get()) != 1)
            fail();
        inserted_ = true;
        return QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong();
    }

    // The notice runs inside the transaction so it goes out with the commit; after lookups alone
    // no other workplace is made to reread.
    void commit() override
    {
        if (inserted_)
            run(serverconnection::notifyChanges);
        run("COMMIT");
    }
    // A failed statement aborts the whole transaction on the server.
    bool transactionUsable() override { return PQtransactionStatus(conn_) == PQTRANS_INTRANS; }
    // The result is ignored; ending the transaction also releases the instrument lock.
    void rollback() override { PQclear(PQexec(conn_, "ROLLBACK")); }

    QSqlDatabase connection_;
    PGconn *conn_;
    QByteArray device_;
    QByteArray insertName_;
    bool inserted_ = false;
};

} // namespace

// The expression is wrapped in parentheses before the cast, so a parameter such as $1 or a column
// such as DeviceID can be passed.
QString instrumentLockKey(const QString &instrument)
{
    // The number with its letter case folded, as the caseless column
    // compares it, under the database's own collation whatever collation
    // the expression comes with, so every caller folds alike.
    return QStringLiteral("hashtext(lower((%1)::text COLLATE \"default\"))").arg(instrument);
}

std::unique_ptr<StoreWriter> serverWriter(Database &database, const QString &deviceId)
{
    return std::make_unique<ServerWriter>(database.connection(), deviceId);
}

// One query checks both the INSERT privilege and a read-only session; in text format a true result
// reads "t", and any other answer means the server would not take new tests.
void checkServerWritable(Database &database)
{
    const QSqlDatabase connection = database.connection();
    PGconn *conn = serverconnection::handle(connection);
    const ServerResult result(PQexec(conn, "SELECT has_table_privilege('Tests', 'INSERT')"
                                     " AND NOT current_setting('transaction_read_only')::boolean"));
    if (!result.ok())
        throw serverconnection::failure(connection, QString::fromUtf8(PQerrorMessage(conn)));
    if (QByteArray(PQgetvalue(result.get(), 0, 0)) != "t")
        throw DatabaseError(DatabaseError::Kind::ServerReadOnly, {.name = database.location().name()});
}

} // namespace teststore

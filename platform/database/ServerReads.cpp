/*
 * Reads tests from a server store through the libpq connection beneath a Qt connection. serverKeys
 * runs one statement with results in binary format and turns each first-column value from
 * big-endian into a 64-bit key. ServerSource declares a forward-only cursor over a list statement
 * translated to the PostgreSQL dialect and fetches it in batches as the list steps, parsing the
 * current row's text-format fields on request. It begins its own read-only transaction only when
 * the connection is idle, and its destructor commits that transaction or else closes just the
 * cursor.
 */
#include "database/ServerReads.h"

#include "database/DatabaseError.h"
#include "database/ServerConnection.h"
#include "database/ServerResult.h"
#include "database/SqlDialect.h"
#include "database/TestRowColumns.h"
#include "database/TestsTable.h"

#include <QAtomicInt>
#include <QtEndian>


namespace {

// Numbers each cursor name, so two sources open at once on one connection declare different
// cursors.
QAtomicInt cursors;
// Rows a cursor hands over at a time: few round trips, little memory.
constexpr int fetchRows = 1000;

class ServerSource final : public ListStream::Source {
public:
    ServerSource(const QSqlDatabase &connection, const QString &jetStatement, qint64 offset, jet::RowOrder order)
        : connection_(connection)
        , conn_(serverconnection::handle(connection))
        , cursor_("promilog_list_" + QByteArray::number(cursors.fetchAndAddRelaxed(1)))
    {
        // A cursor lives in a transaction; one already open (a caller's) is
        // left to its owner.
        ownTransaction_ = PQtransactionStatus(conn_) == PQTRANS_IDLE;
        // A cursor declared without WITH HOLD ends with its transaction, so the COMMIT in the
        // destructor also drops it; inside a caller's transaction it is closed by name instead.
        if (ownTransaction_)
            run("BEGIN READ ONLY");
        const QString select
            = jet::columnSelect(jetStatement, testcolumns::columnNames(), order, offset, postgresDialect());
        run("DECLARE " + cursor_ + " NO SCROLL CURSOR FOR " + select.toUtf8());
    }

    // On a lost connection nothing is sent; otherwise the COMMIT or CLOSE result is cleared
    // unchecked, so destruction never throws.
    ~ServerSource() override
    {
        if (PQstatus(conn_) != CONNECTION_OK)
            return;
        PQclear(PQexec(conn_, ownTransaction_ ? "COMMIT" : ("CLOSE " + cursor_).constData()));
    }

    // Serves the held batch first and fetches only when it runs out: with 2500 rows the fetches
    // bring 1000, 1000 and 500, and the short third sets finished_, so after its last row no
    // fourth FETCH is sent.
    bool step() override
    {
        if (++row_ < PQntuples(rows_.get()))
            return true;
        if (finished_)
            return false;
        rows_.reset(PQexec(conn_, ("FETCH FORWARD " + QByteArray::number(fetchRows) + " FROM " + cursor_).constData()));
        if (!rows_.ok())
            fail();
        row_ = 0;
        // With exactly 2000 rows the second batch is full, so a third FETCH runs, returns no rows
        // and step() reports the end.
        finished_ = PQntuples(rows_.get()) < fetchRows;
        return PQntuples(rows_.get()) > 0;
    }

    void readPlainFields(TestRow &row) override
    {
        row.counter = number(teststable::Counter);
        row.deviceId = text(teststable::DeviceID);
        row.serialNo = int(number(teststable::SerialNo));
        row.alcoholContent = text(teststable::AlcoholContent);
        row.resultCode = int(number(teststable::ResultCode));
        row.testMode = text(teststable::TestMode);
    }

    // The view points into the held batch and is valid only until the next step() replaces it.
    QByteArrayView storedDateTime() override
    {
        return QByteArrayView(PQgetvalue(rows_.get(), row_, teststable::DateTime),
                              PQgetlength(rows_.get(), row_, teststable::DateTime));
    }

private:
    // Passes the connection's own error text, from which failure() tells a lost connection from a
    // refused statement.
    [[noreturn]] void fail()
    {
        throw serverconnection::failure(connection_, QString::fromUtf8(PQerrorMessage(conn_)));
    }

    void run(const QByteArray &sql)
    {
        const ServerResult result(PQexec(conn_, sql.constData()));
        if (!result.ok())
            fail();
    }

    // A null reads as a null text, as from the file.
    QString text(int column) const
    {
        if (PQgetisnull(rows_.get(), row_, column))
            return {};
        return QString::fromUtf8(PQgetvalue(rows_.get(), row_, column), PQgetlength(rows_.get(), row_, column));
    }

    // Fields come in text format, so the number is parsed from its decimal digits.
    qint64 number(int column) const { return QByteArray(PQgetvalue(rows_.get(), row_, column)).toLongLong(); }

    QSqlDatabase connection_;
    PGconn *conn_;
    QByteArray cursor_;
    bool ownTransaction_ = false;
    ServerResult rows_;
    // Index of the current row in rows_; step() advances it before comparing with the batch size.
    int row_ = -1;
    bool finished_ = false;
};

} // namespace

// The result format argument of 1 asks for binary values, so the statement's first column must be
// an 8-byte integer for qFromBigEndian to read it whole.
std::vector<qint64> serverKeys(const QSqlDatabase &connection, const QString &sql)
{
    PGconn *conn = serverconnection::handle(connection);
    // In binary the keys come as 8-byte numbers, with nothing to parse.
    const ServerResult result(PQexecParams(conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 1));
    if (!result.ok())
        throw serverconnection::failure(connection, QString::fromUtf8(PQerrorMessage(conn)));
    const int rows = PQntuples(result.get());
    std::vector<qint64> keys;
    keys.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i)
        keys.push_back(qFromBigEndian<qint64>(PQgetvalue(result.get(), i, 0)));
    return keys;
}

// The caller owns the source; dropping it ends the cursor and, when the source began one, its
// transaction.
std::unique_ptr<ListStream::Source> serverListSource(const QSqlDatabase &connection, const QString &jetStatement,
                                                     qint64 offset, jet::RowOrder order)
{
    return std::make_unique<ServerSource>(connection, jetStatement, offset, order);
}

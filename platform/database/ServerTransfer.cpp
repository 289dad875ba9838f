#include "database/ServerTransfer.h"

#include "database/Database.h"
#include "database/ExchangeStatements.h"
#include "database/JetTranslator.h"
#include "database/ServerConnection.h"
#include "database/ServerResult.h"
#include "database/ServerStoreWriter.h"
#include "database/SqlDialect.h"
#include "database/TestRowColumns.h"
#include "database/TestsTable.h"

namespace servertransfer {

namespace {

using teststable::ColumnKind;

// COPY takes the rows in pieces of about this size.
constexpr qsizetype copyChunk = 256 * 1024;

[[noreturn]] void fail(const QSqlDatabase &connection, PGconn *conn)
{
    throw serverconnection::failure(connection, QString::fromUtf8(PQerrorMessage(conn)));
}

void run(const QSqlDatabase &connection, PGconn *conn, const QString &sql)
{
    const ServerResult result(PQexec(conn, sql.toUtf8().constData()));
    if (!result.ok())
        fail(connection, conn);
}

QVariant fieldValue(const PGresult *result, int column, ColumnKind kind)
{
    const bool number = kind == ColumnKind::Key || kind == ColumnKind::Integer;
    if (PQgetisnull(result, 0, column))
        return number ? QVariant(QMetaType::fromType<qint64>()) : QVariant(QMetaType::fromType<QString>());
    const char *value = PQgetvalue(result, 0, column);
    if (number)
        return QVariant::fromValue<qint64>(QByteArray(value).toLongLong());
    return QString::fromUtf8(value, PQgetlength(result, 0, column));
}

// A field in COPY's text format: \N for a null, the characters that end a
// field or a line escaped.
void appendField(QByteArray &line, const QVariant &value)
{
    if (value.isNull()) {
        line += "\\N";
        return;
    }
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
        line += QByteArray::number(value.toLongLong());
        return;
    }
    const QByteArray text = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()).toUtf8()
                                                                      : value.toString().toUtf8();
    for (const char c : text) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c; break;
        }
    }
}

// The carried fields of a row (Counter left out) as one line of COPY.
void appendCopyLine(QByteArray &buffer, const QVariantList &row)
{
    for (int column = teststable::DeviceID; column < int(teststable::columns().size()); ++column) {
        if (column != teststable::DeviceID)
            buffer += '\t';
        appendField(buffer, row.value(column));
    }
    buffer += '\n';
}

// The scratch table of one import: gone with the transaction's end, seen by
// this connection alone.
QString createScratch()
{
    const QString create
        = postgresDialect().createTable(scratchTableName, teststable::carriedColumns(), SqlDialect::TableRole::Carrier);
    return QStringLiteral("CREATE TEMP") + create.mid(QStringLiteral("CREATE").size())
        + QStringLiteral(" ON COMMIT DROP");
}

// Every instrument of the scratch table locked as storing locks it, in one
// order, so that two imports of overlapping instruments cannot wait for
// each other.
QString lockInstruments()
{
    return QStringLiteral("SELECT pg_advisory_xact_lock(k) FROM (SELECT DISTINCT %1 AS k FROM %2"
                          " WHERE DeviceID IS NOT NULL ORDER BY 1 OFFSET 0) AS instruments")
        .arg(teststore::instrumentLockKey(QStringLiteral("DeviceID")), scratchTableName);
}

// The append of the file store's import, written so that the server finds
// the known rows through the equality on DeviceID and SerialNo (by the
// index, or by hashing) rather than comparing every pair of rows: a row
// whose DeviceID or SerialNo is null, which that equality cannot match,
// is looked for the slow way, as such rows are rare.
QString appendKnownRows()
{
    const QString sameRest = QStringLiteral(
        "t.DateTime IS NOT DISTINCT FROM e.DateTime"
        " AND replace(t.AlcoholContent, ',', '.') IS NOT DISTINCT FROM replace(e.AlcoholContent, ',', '.')");
    const auto carried = teststable::carriedColumns();
    return QStringLiteral("INSERT INTO Tests (%1) SELECT %2 FROM %3 AS e"
                          " WHERE NOT EXISTS (SELECT 1 FROM Tests AS t WHERE t.DeviceID = e.DeviceID"
                          " AND t.SerialNo = e.SerialNo AND %4)"
                          " AND ((e.DeviceID IS NOT NULL AND e.SerialNo IS NOT NULL)"
                          " OR NOT EXISTS (SELECT 1 FROM Tests AS t WHERE t.DeviceID IS NOT DISTINCT FROM e.DeviceID"
                          " AND t.SerialNo IS NOT DISTINCT FROM e.SerialNo AND %4))")
        .arg(teststable::nameList(carried), teststable::nameList(carried, QStringLiteral("e.")), scratchTableName,
             sameRest);
}

// Feeds the rows of `source` to a COPY that the server is waiting on.
qint64 copyRows(const QSqlDatabase &connection, PGconn *conn, const RowSource &source)
{
    qint64 read = 0;
    QByteArray buffer;
    buffer.reserve(copyChunk + 4096);
    const auto put = [&] {
        if (PQputCopyData(conn, buffer.constData(), int(buffer.size())) != 1)
            fail(connection, conn);
        buffer.clear();
    };
    try {
        source([&](const QVariantList &row) {
            ++read;
            appendCopyLine(buffer, row);
            if (buffer.size() >= copyChunk)
                put();
        });
        if (!buffer.isEmpty())
            put();
    } catch (...) {
        PQputCopyEnd(conn, "the source failed");
        while (PGresult *result = PQgetResult(conn))
            PQclear(result);
        throw;
    }
    if (PQputCopyEnd(conn, nullptr) != 1)
        fail(connection, conn);
    const ServerResult result(PQgetResult(conn));
    if (!result.ok())
        fail(connection, conn);
    while (PGresult *rest = PQgetResult(conn))
        PQclear(rest);
    return read;
}

} // namespace

void readRows(const QSqlDatabase &connection, const QString &jetStatement, const RowSink &sink)
{
    PGconn *conn = serverconnection::handle(connection);
    const QString select = jet::columnSelect(jetStatement, testcolumns::columnNames(), jet::RowOrder::Any, 0,
                                             postgresDialect());
    if (!PQsendQuery(conn, select.toUtf8().constData()) || !PQsetSingleRowMode(conn))
        fail(connection, conn);
    const auto columns = teststable::columns();
    QString failure;
    QVariantList row;
    // The rows come one by one; every result is taken even after a failure,
    // so the connection is ready for the next statement.
    while (PGresult *result = PQgetResult(conn)) {
        const ServerResult taken(result);
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_SINGLE_TUPLE && failure.isNull()) {
            row.clear();
            for (int i = 0; i < int(columns.size()); ++i)
                row.append(fieldValue(result, i, columns[size_t(i)].kind));
            try {
                sink(row);
            } catch (...) {
                if (PGcancel *cancel = PQgetCancel(conn)) {
                    char error[256];
                    PQcancel(cancel, error, int(sizeof error));
                    PQfreeCancel(cancel);
                }
                while (PGresult *rest = PQgetResult(conn))
                    PQclear(rest);
                throw;
            }
        } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && failure.isNull()) {
            failure = QString::fromUtf8(PQresultErrorMessage(result));
        }
    }
    if (!failure.isNull())
        throw serverconnection::failure(connection, failure);
}

TransferCounts appendRows(Database &database, const RowSource &source)
{
    database.open();
    const QSqlDatabase connection = database.connection();
    PGconn *conn = serverconnection::handle(connection);
    static const QString copy = QStringLiteral("COPY %1 (%2) FROM STDIN")
                                    .arg(scratchTableName, teststable::nameList(teststable::carriedColumns()));
    TransferCounts counts;
    run(connection, conn, QStringLiteral("BEGIN"));
    try {
        run(connection, conn, createScratch());
        {
            const ServerResult started(PQexec(conn, copy.toUtf8().constData()));
            if (PQresultStatus(started.get()) != PGRES_COPY_IN)
                fail(connection, conn);
        }
        counts.read = copyRows(connection, conn, source);
        // A new table has no statistics; without them the server would
        // guess how to look up the known rows.
        run(connection, conn, QStringLiteral("ANALYZE ") + scratchTableName);
        run(connection, conn, lockInstruments());
        const ServerResult appended(PQexec(conn, appendKnownRows().toUtf8().constData()));
        if (!appended.ok())
            fail(connection, conn);
        counts.added = QByteArray(PQcmdTuples(appended.get())).toLongLong();
        if (counts.added > 0)
            run(connection, conn, QString::fromLatin1(serverconnection::notifyChanges));
        run(connection, conn, QStringLiteral("COMMIT"));
    } catch (...) {
        if (PQstatus(conn) == CONNECTION_OK)
            PQclear(PQexec(conn, "ROLLBACK"));
        throw;
    }
    return counts;
}

} // namespace servertransfer

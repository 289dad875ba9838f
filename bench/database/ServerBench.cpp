/*
 * Fills a private PostgreSQL database for the server benchmarks and supplies the libpq helpers and
 * round statistics they share. `fillDatabase` needs a running server: it creates the database and
 * the program's schema, builds the file benchmarks' SQLite database in a temporary folder, and
 * streams its rows over with COPY in text format. It then runs VACUUM ANALYZE and closes its
 * connection. Every helper here exits with status 2 on an error rather than returning it.
 */
#include "ServerBench.h"

#include "BenchSupport.h"

#include "database/Database.h"
#include "database/DatabaseError.h"

#include "PostgresServer.h"

#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace serverbench {

namespace {

[[noreturn]] void die(const char *what, const QString &why)
{
    // The reason is trimmed so that a trailing newline in libpq's message does not leave a blank
    // line.
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(why.trimmed()));
    std::exit(2);
}

// A field in COPY's text format: \N for a null, the format's own characters
// escaped.
void appendField(QByteArray &line, const unsigned char *text)
{
    // A null column becomes \N while an empty text stays an empty field, so COPY keeps the two
    // apart.
    if (!text) {
        line += "\\N";
        return;
    }
    // Only these four characters are escaped; for example, a tab inside a value goes out as a
    // backslash and a t.
    for (const unsigned char *c = text; *c; ++c) {
        switch (*c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += char(*c);
        }
    }
}

void copyRows(sqlite3 *file, PGconn *conn)
{
    const char *const columns = "DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode";
    const QByteArray copy = QByteArray("COPY Tests (") + columns + ") FROM STDIN";
    PGresult *started = PQexec(conn, copy.constData());
    // The server must switch to PGRES_COPY_IN before any data may be sent.
    if (PQresultStatus(started) != PGRES_COPY_IN)
        die("COPY", QString::fromUtf8(PQerrorMessage(conn)));
    PQclear(started);
    sqlite3_stmt *rows = nullptr;
    // Counter is not in the column list; rows are sent in Counter order.
    const QByteArray select = QByteArray("SELECT ") + columns + " FROM Tests ORDER BY Counter";
    sqlite3_prepare_v2(file, select.constData(), -1, &rows, nullptr);
    QByteArray chunk;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        // Six fields, one for each name in `columns`.
        for (int c = 0; c < 6; ++c) {
            if (c > 0)
                chunk += '\t';
            appendField(chunk, sqlite3_column_text(rows, c));
        }
        chunk += '\n';
        // Flushes once the buffer passes 1 << 20 = 1048576 bytes, so memory stays bounded however
        // many rows there are.
        if (chunk.size() > (1 << 20)) {
            if (PQputCopyData(conn, chunk.constData(), int(chunk.size())) != 1)
                die("COPY", QString::fromUtf8(PQerrorMessage(conn)));
            chunk.clear();
        }
    }
    sqlite3_finalize(rows);
    // Sends the last, possibly empty chunk, then ends the copy.
    if (PQputCopyData(conn, chunk.constData(), int(chunk.size())) != 1 || PQputCopyEnd(conn, nullptr) != 1)
        die("COPY", QString::fromUtf8(PQerrorMessage(conn)));
    // After PQputCopyEnd, the next result is the COPY's own outcome.
    PGresult *finished = PQgetResult(conn);
    if (PQresultStatus(finished) != PGRES_COMMAND_OK)
        die("COPY", QString::fromUtf8(PQerrorMessage(conn)));
    PQclear(finished);
    // Drains any remaining results until null, leaving the connection ready for the VACUUM.
    while (PGresult *more = PQgetResult(conn))
        PQclear(more);
}

} // namespace

QString fillDatabase(PostgresServer &server, const QString &name, int tests)
{
    if (!server.isRunning())
        die("start the server", server.error());
    if (!server.createDatabase(name))
        die("create database", server.error());
    const QString uri = server.uri(name);
    try {
        Database::create(uri);
    } catch (const DatabaseError &e) {
        die("create-db", e.detail());
    }
    // The temporary folder and its source file are removed when this function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("source.mdb"));
    bench::makeTestDatabase(path, tests);
    sqlite3 *file = bench::openPlain(path);
    PGconn *conn = connectPlain(uri);
    copyRows(file, conn);
    bench::closePlain(file);
    // As a server's autovacuum would have left a table of this age: planner
    // statistics and a visibility map, so neither side pays for them.
    execPlain(conn, "VACUUM ANALYZE Tests");
    PQfinish(conn);
    return uri;
}

PGconn *connectPlain(const QString &uri)
{
    PGconn *conn = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        die("connect", QString::fromUtf8(PQerrorMessage(conn)));
    return conn;
}

void execPlain(PGconn *conn, const char *sql)
{
    PGresult *result = PQexec(conn, sql);
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    // PGRES_TUPLES_OK is accepted too, so a statement that returns rows also counts as success.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        die(sql, QString::fromUtf8(PQerrorMessage(conn)));
}

double median(std::vector<double> values)
{
    // Sorts its own copy; for example, {3, 1, 4, 2} gives (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double best(const std::vector<double> &values)
{
    // Expects at least one value.
    return *std::min_element(values.begin(), values.end());
}

void printRounds(const char *what, const std::vector<double> &measured, const char *against,
                 const std::vector<double> &baseline, double limit)
{
    // For example, 30 ms against 20 ms gives 1.5, which passes a limit of 1.5 because the check is
    // <=.
    const double ratio = median(measured) / median(baseline);
    std::printf("%-40s median %9.2f ms (best %9.2f)  %s median %9.2f ms (best %9.2f)  ratio %5.2f  (limit %.2f) %s\n",
                what, median(measured), best(measured), against, median(baseline), best(baseline), ratio, limit,
                ratio <= limit ? "ok" : "OVER");
}

} // namespace serverbench

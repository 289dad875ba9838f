// `promilog-cli migrate` of a large file store onto an empty server store
// against psql's \copy of the same rows into the same empty table, in the
// same run, on a private server of its own.
//
//   bench_migrate [tests]     (default: 1000000)

#include "BenchSupport.h"
#include "PostgresServer.h"
#include "ServerBench.h"

#include "database/Database.h"
#include "database/TestsTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Each round drops and recreates both target databases, so all three rounds load into empty
// tables.
constexpr int Rounds = 3;
constexpr double Limit = 3.0;

[[noreturn]] void die(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(2);
}

// A field in COPY's text format. The generated tests hold no character
// that the format would escape.
void appendField(QByteArray &line, sqlite3_stmt *statement, int column)
{
    // COPY's text format reads \N as NULL, so a NULL column becomes that marker rather than an
    // empty field.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        line += "\\N";
        return;
    }
    // The text is built from the pointer and the byte count, so a zero byte inside the value does
    // not cut it short.
    const QByteArray text(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                          sqlite3_column_bytes(statement, column));
    // Nothing is escaped here: a backslash, tab, newline or carriage return would be read by COPY
    // as an escape, field or row break, so any of them stops the run before timing starts.
    if (text.contains('\\') || text.contains('\t') || text.contains('\n') || text.contains('\r'))
        die(QStringLiteral("a generated test holds a character COPY escapes"));
    line += text;
}

// The rows psql copies: the file's tests without Counter, written before
// any timing starts.
void writeCopyFile(const QString &database, const QString &copyFile)
{
    // WriteOnly truncates a file left from an earlier run; the QFile closes when the function
    // returns, so the file is complete before psql reads it.
    QFile out(copyFile);
    if (!out.open(QIODevice::WriteOnly))
        die(QStringLiteral("cannot write ") + copyFile);
    sqlite3 *db = bench::openPlain(database);
    // The column list comes from the same nameList(carriedColumns()) call as the \copy command in
    // main, so each line's fields follow the order psql assigns them in.
    const QByteArray select
        = ("SELECT " + teststable::nameList(teststable::carriedColumns()) + " FROM Tests").toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, select.constData(), -1, &statement, nullptr) != SQLITE_OK)
        die(QString::fromUtf8(sqlite3_errmsg(db)));
    QByteArray buffer;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (column > 0)
                buffer += '\t';
            appendField(buffer, statement, column);
        }
        buffer += '\n';
        if (buffer.size() > (1 << 20)) {
            out.write(buffer);
            buffer.clear();
        }
    }
    out.write(buffer);
    sqlite3_finalize(statement);
    bench::closePlain(db);
}

// An empty database with table Tests, made afresh for every run.
QString emptyStore(PostgresServer &server, const QString &name)
{
    // The drop runs against the postgres database, because PostgreSQL refuses to drop the database
    // a session is connected to; IF EXISTS lets the first round pass with nothing to drop.
    server.psql(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS ") + name);
    if (!server.createDatabase(name))
        die(server.error());
    const QString uri = server.uri(name);
    // Both the copy and the migrate load into a table made by the program's own create, so their
    // row counts are comparable.
    Database::create(uri);
    return uri;
}

// The rows that reached the table, checked after each run.
void expectRows(PostgresServer &server, const QString &name, int tests)
{
    const QString count = server.psql(name, QStringLiteral("SELECT count(*) FROM Tests"));
    // Any count other than the number of generated tests, fewer or more, ends the run with status
    // 2.
    if (count.toInt() != tests)
        die(QStringLiteral("%1 holds %2 tests, not %3").arg(name, count).arg(tests));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prom.mdb"));
    bench::makeTestDatabase(file, tests);
    const QString copyFile = dir.filePath(QStringLiteral("tests.copy"));
    // The export happens before any timer starts, so the psql timings cover only the load.
    writeCopyFile(file, copyFile);

    PostgresServer server;
    if (!server.isRunning())
        die(server.error());
    // The command-line tool is looked for in a bin folder beside this program's own folder.
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/promilog-cli");
    // \copy makes psql read the file itself and stream it to the server, with the same column list
    // as the export.
    const QString copy = QStringLiteral("\\copy Tests (%1) FROM '%2'")
                             .arg(teststable::nameList(teststable::carriedColumns()), copyFile);

    std::vector<double> migrateMs;
    std::vector<double> copyMs;
    for (int round = 0; round < Rounds; ++round) {
        const QString baseline = emptyStore(server, QStringLiteral("baseline"));
        // The timer starts after emptyStore, so dropping and creating the database is not timed;
        // starting psql is.
        QElapsedTimer timer;
        timer.start();
        bool ok = false;
        server.psql(QStringLiteral("baseline"), copy, &ok);
        // nsecsElapsed is divided by 1e6 to give milliseconds, e.g. 2,500,000,000 ns gives 2500
        // ms.
        copyMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!ok)
            die(server.error());
        expectRows(server, QStringLiteral("baseline"), tests);

        const QString target = emptyStore(server, QStringLiteral("migrated"));
        QProcess migrate;
        timer.start();
        migrate.start(cli, {QStringLiteral("migrate"), file, target});
        // waitForFinished(-1) waits with no timeout; a failed start or a nonzero exit prints the
        // tool's error output and stops.
        if (!migrate.waitForFinished(-1) || migrate.exitCode() != 0)
            die(QStringLiteral("migrate: ") + QString::fromUtf8(migrate.readAllStandardError()));
        // This time includes starting and ending the tool's process as well as the load.
        migrateMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        expectRows(server, QStringLiteral("migrated"), tests);
    }
    std::printf("%d tests, %d rounds\n", tests, Rounds);
    serverbench::printRounds("promilog-cli migrate FILE URI", migrateMs, "psql \\copy", copyMs, Limit);
    return 0;
}

// Storing a download of new tests into a server store of a million tests:
// the program's storing (short transactions under the instrument's lock, the
// duplicate look-up read in each) against the same look-up and INSERTs
// through libpq in one transaction, on a private server in the same run.
//
//   bench_server_store [tests] [downloaded]      (defaults 1000000 3000)

#include "BenchSupport.h"
#include "ServerBench.h"

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/ScratchQuery.h"
#include "database/TestStore.h"

#include "PostgresServer.h"

#include <QCoreApplication>
#include <QSqlRecord>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// Each round stores the download once for each side under device names unused before, so every
// round adds new tests.
constexpr int rounds = 7;

QString deviceOf(int round, const char *side)
{
    // For round 3 and side "p" this gives "88883p-A391", so neither side ever finds the other's
    // tests, or an earlier round's, as already known.
    return QStringLiteral("8888%1%2-A391").arg(round).arg(QLatin1StringView(side));
}

// The baseline: the instrument's stored tests in the download's range of
// test numbers read once, then one prepared INSERT per unknown test, all in
// one transaction.
class PlainStore {
public:
    explicit PlainStore(const QString &uri)
        : conn_(serverbench::connectPlain(uri))
    {
        // The prepare results are freed unchecked; a statement that failed to prepare shows up
        // when check sees its execution fail.
        PQclear(PQprepare(conn_, "lookup",
                          "SELECT SerialNo, DateTime FROM Tests WHERE DeviceID=$1 AND SerialNo BETWEEN $2 AND $3", 3,
                          nullptr));
        PQclear(PQprepare(conn_, "append",
                          "INSERT INTO Tests (DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode)"
                          " VALUES ($1, $2, $3, $4, $5, $6)",
                          6, nullptr));
    }
    ~PlainStore() { PQfinish(conn_); }

    // With serial numbers 5 to 3004 the look-up covers 5..3004 inclusive; with no rows, lowest
    // stays at the int maximum and highest at the int minimum, so nothing is looked up or
    // inserted.
    int store(const QString &device, const QList<TestRow> &rows)
    {
        const QByteArray id = device.toUtf8();
        int lowest = std::numeric_limits<int>::max();
        int highest = std::numeric_limits<int>::min();
        for (const TestRow &row : rows) {
            lowest = std::min(lowest, row.serialNo);
            highest = std::max(highest, row.serialNo);
        }
        // The look-up and every insert share one transaction, so only the COMMIT has to reach the
        // disk.
        serverbench::execPlain(conn_, "BEGIN");
        const QByteArray low = QByteArray::number(lowest);
        const QByteArray high = QByteArray::number(highest);
        const char *range[] = {id.constData(), low.constData(), high.constData()};
        PGresult *stored = PQexecPrepared(conn_, "lookup", 3, range, nullptr, nullptr, 0);
        check(stored, PGRES_TUPLES_OK);
        // Keys are the serial number and the server's text for DateTime joined by a space; a
        // stored test counts as known only if that text is spelled exactly as toStoredText spells
        // the download's time.
        std::set<std::string> known;
        for (int i = 0; i < PQntuples(stored); ++i)
            known.insert(std::string(PQgetvalue(stored, i, 0)) + ' ' + PQgetvalue(stored, i, 1));
        PQclear(stored);
        int added = 0;
        for (const TestRow &row : rows) {
            const QByteArray serial = QByteArray::number(row.serialNo);
            const QByteArray when = row.dateTime.toStoredText().toUtf8();
            // A false .second means the key was already there, so a test stored earlier is
            // skipped, and so is a second row with the same serial and time in the download
            // itself.
            if (!known.insert(serial.toStdString() + ' ' + when.toStdString()).second)
                continue;
            // These byte arrays must stay alive until PQexecPrepared returns, because values only
            // points into them.
            const QByteArray alcohol = row.alcoholContent.toUtf8();
            const QByteArray code = QByteArray::number(row.resultCode);
            const QByteArray mode = row.testMode.toUtf8();
            const char *values[] = {id.constData(),      serial.constData(), when.constData(),
                                    alcohol.constData(), code.constData(),   mode.constData()};
            check(PQexecPrepared(conn_, "append", 6, values, nullptr, nullptr, 0), PGRES_COMMAND_OK);
            ++added;
        }
        serverbench::execPlain(conn_, "COMMIT");
        return added;
    }

private:
    // Any status but the expected one prints the connection's error and exits with status 2. Only
    // command results are freed here; the look-up's rows are read and freed by store.
    void check(PGresult *result, ExecStatusType expected)
    {
        if (PQresultStatus(result) != expected) {
            std::fprintf(stderr, "baseline: %s\n", PQerrorMessage(conn_));
            std::exit(2);
        }
        if (expected == PGRES_COMMAND_OK)
            PQclear(result);
    }

    PGconn *conn_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    // The second argument counts only if atoi reads a positive number from it; otherwise 3000
    // tests are downloaded.
    const int downloaded = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 3000;
    PostgresServer server;
    const QString uri = serverbench::fillDatabase(server, QStringLiteral("bench"), tests);
    // The same rows serve every round and both sides; only the device name differs.
    const QList<TestRow> rows = bench::download(downloaded);

    // The baseline and the program each use their own connection to the same database.
    PlainStore plain(uri);
    Database db(uri);
    db.open();
    ListQuery list(db);
    bench::openWeekList(list);
    std::vector<double> own, baseline;
    int ownAdded = 0;
    int plainAdded = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto measureOwn = [&] {
            own.push_back(bench::fastestMs(1, [&] {
                ownAdded += teststore::store(db, deviceOf(round, "p"), rows, {}, &list).added;
            }));
        };
        const auto measurePlain = [&] {
            baseline.push_back(bench::fastestMs(1, [&] { plainAdded += plain.store(deviceOf(round, "b"), rows); }));
        };
        // Even rounds run the baseline first and odd rounds the program first, so neither side is
        // always the one that meets the server right after the other's writes.
        if (round % 2 == 0) {
            measurePlain();
            measureOwn();
        } else {
            measureOwn();
            measurePlain();
        }
    }
    // Known tests change nothing, so the same storing can be timed again.
    teststore::Counts again;
    std::vector<double> againMs;
    for (int round = 0; round < 3; ++round)
        againMs.push_back(bench::fastestMs(1, [&] { again = teststore::store(db, deviceOf(0, "p"), rows, {}, &list); }));
    list.enableControls();
    const int stored = ScratchQuery(db).open(QStringLiteral("SELECT Count(*) FROM Tests"))[0].value(0).toInt();

    std::printf("\n%d tests on the server, %d downloaded, %d rounds\n", tests, downloaded, rounds);
    serverbench::printRounds("store new tests", own, "libpq one transaction", baseline, 1.5);
    serverbench::printRounds("store the same tests again (all known)", againMs, "first store", own, 0.2);
    // Both sides add every downloaded test each round, e.g. 1,000,000 + 2 × 7 × 3000 = 1,042,000
    // rows with the defaults.
    const int expected = tests + 2 * rounds * downloaded;
    // With the defaults, each side must have added 7 × 3000 = 21,000 tests, the repeat none, and
    // the open list must hold at least the program's additions.
    const bool exact = ownAdded == rounds * downloaded && plainAdded == rounds * downloaded && again.added == 0
        && stored == expected && list.recordCount() >= rounds * downloaded;
    std::printf("counts: added %d (baseline %d) then %d, %d rows on the server (expected %d): %s\n", ownAdded,
                plainAdded, again.added, stored, expected, exact ? "exact" : "WRONG");
    // A count mismatch gives status 1, while any failure on the way has already exited with status
    // 2.
    return exact ? 0 : 1;
}

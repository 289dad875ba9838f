// Opening the unfiltered test list on a server store and showing its first
// screen, against the same key query through libpq, on a private server in
// the same run.
//
//   bench_server_list [tests]      (default 1000000)

#include "BenchSupport.h"
#include "ServerBench.h"

#include "database/Database.h"
#include "database/JetTranslator.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"
#include "database/SqlDialect.h"

#include "PostgresServer.h"

#include <QCoreApplication>
#include <QtEndian>

#include <libpq-fe.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int screen = 40;
constexpr int rounds = 7;

// The keys in binary, as the quickest way libpq hands them over.
std::vector<qint64> plainKeys(PGconn *conn, const QByteArray &sql)
{
    PGresult *result = PQexecParams(conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 1);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.constData(), PQerrorMessage(conn));
        std::exit(2);
    }
    std::vector<qint64> keys;
    keys.reserve(size_t(PQntuples(result)));
    for (int i = 0; i < PQntuples(result); ++i)
        keys.push_back(qFromBigEndian<qint64>(PQgetvalue(result, i, 0)));
    PQclear(result);
    return keys;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    PostgresServer server;
    const QString uri = serverbench::fillDatabase(server, QStringLiteral("bench"), tests);
    const QString statement = listStatement(FilterState{});
    const QByteArray keySql = jet::keySelect(statement, postgresDialect()).toUtf8();
    std::printf("key query: %s\n", keySql.constData());

    PGconn *plain = serverbench::connectPlain(uri);
    Database db(uri);
    db.open();
    std::vector<qint64> expected;
    std::vector<double> own, baseline;
    int listed = 0;
    bool sameOrder = true;
    bool screenRead = true;
    // Taking turns round by round, so that both meet the server in the same
    // state of its caches.
    for (int round = 0; round < rounds; ++round) {
        baseline.push_back(bench::fastestMs(1, [&] { expected = plainKeys(plain, keySql); }));
        ListQuery list(db);
        own.push_back(bench::fastestMs(1, [&] {
            list.setStatement(statement);
            list.open();
            for (int i = 0; i < std::min(screen, list.recordCount()); ++i)
                screenRead = screenRead && !list.row(i).deviceId.isEmpty();
        }));
        listed = list.recordCount();
        for (int i = 0; i < listed && sameOrder; i += 997)
            sameOrder = size_t(i) < expected.size() && list.bookmark(i) == expected[size_t(i)];
    }
    PQfinish(plain);

    std::printf("\n%d tests on the server, %d rounds\n", tests, rounds);
    serverbench::printRounds("unfiltered list open + first screen", own, "libpq keys", baseline, 2.0);
    const bool exact = listed == int(expected.size()) && sameOrder && screenRead;
    std::printf("counts: listed %d (expected %zu), order %s, first screen %s: %s\n", listed, expected.size(),
                sameOrder ? "same" : "DIFFERENT", screenRead ? "read" : "EMPTY", exact ? "exact" : "WRONG");
    return exact ? 0 : 1;
}

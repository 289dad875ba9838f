// Several workplaces storing into one server store at once: four processes
// each storing a download of different instruments, against one process
// storing the same tests one download after the other, on a private server
// of a million tests in the same run. Each process connects first and
// starts storing when told, so only the storing is timed.
//
//   bench_server_workplaces [tests] [downloaded]      (defaults 1000000 3000)

#include "BenchSupport.h"
#include "ServerBench.h"

#include "database/Database.h"
#include "database/ScratchQuery.h"
#include "database/TestStore.h"

#include "PostgresServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlRecord>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int workplaces = 4;
constexpr int rounds = 5;

// The child: connects, says "ready", waits for a line on its input, then
// stores `downloads` downloads of instruments named from `prefix`, one after
// the other, and prints how many tests it added.
int storeWhenTold(const QString &uri, const QString &prefix, int downloads, int downloaded)
{
    Database db(uri);
    db.open();
    const QList<TestRow> rows = bench::download(downloaded);
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    int added = 0;
    for (int k = 0; k < downloads; ++k)
        added += teststore::store(db, QStringLiteral("%1-%2-A391").arg(prefix).arg(k), rows).added;
    std::printf("added %d\n", added);
    std::fflush(stdout);
    return 0;
}

// Milliseconds from telling the processes to go until the last has stored;
// `added` gets the tests they say they added.
double storeAtOnce(const QString &uri, const QString &prefix, int processes, int downloadsEach, int downloaded,
                   int &added)
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < processes; ++i) {
        auto child = std::make_unique<QProcess>();
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--store"), uri, QStringLiteral("%1w%2").arg(prefix).arg(i),
                      QString::number(downloadsEach), QString::number(downloaded)});
        children.push_back(std::move(child));
    }
    for (const auto &child : children) {
        while (!child->canReadLine() && child->waitForReadyRead(60000)) {
        }
        if (child->readLine().trimmed() != "ready") {
            std::fprintf(stderr, "a storing process did not start: %s\n", child->readAllStandardError().constData());
            std::exit(2);
        }
    }
    QElapsedTimer timer;
    timer.start();
    for (const auto &child : children)
        child->write("go\n");
    for (const auto &child : children)
        child->waitForFinished(600000);
    const double ms = timer.nsecsElapsed() / 1e6;
    for (const auto &child : children) {
        const QByteArray said = child->readAllStandardOutput().trimmed();
        if (child->exitCode() != 0 || !said.startsWith("added ")) {
            std::fprintf(stderr, "a storing process failed: %s\n", child->readAllStandardError().constData());
            std::exit(2);
        }
        added += said.mid(6).toInt();
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--store") == 0)
        return storeWhenTold(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), std::atoi(argv[4]),
                             std::atoi(argv[5]));
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    const int downloaded = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 3000;
    PostgresServer server;
    const QString uri = serverbench::fillDatabase(server, QStringLiteral("bench"), tests);

    std::vector<double> together, alone;
    int addedTogether = 0;
    int addedAlone = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto measureTogether = [&] {
            together.push_back(storeAtOnce(uri, QStringLiteral("t%1").arg(round), workplaces, 1, downloaded,
                                           addedTogether));
        };
        const auto measureAlone = [&] {
            alone.push_back(storeAtOnce(uri, QStringLiteral("a%1").arg(round), 1, workplaces, downloaded, addedAlone));
        };
        if (round % 2 == 0) {
            measureAlone();
            measureTogether();
        } else {
            measureTogether();
            measureAlone();
        }
    }
    Database db(uri);
    const int stored = ScratchQuery(db).open(QStringLiteral("SELECT Count(*) FROM Tests"))[0].value(0).toInt();

    std::printf("\n%d tests on the server, %d workplaces storing %d tests each, %d rounds\n", tests, workplaces,
                downloaded, rounds);
    serverbench::printRounds("four workplaces at once", together, "one storing all", alone, 1.5);
    const int each = rounds * workplaces * downloaded;
    const int expected = tests + 2 * each;
    const bool exact = addedTogether == each && addedAlone == each && stored == expected;
    std::printf("counts: added %d together, %d alone, %d rows on the server (expected %d): %s\n", addedTogether,
                addedAlone, stored, expected, exact ? "exact" : "WRONG");
    return exact ? 0 : 1;
}

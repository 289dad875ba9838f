// A copy of a large database held by the program, against the SQLite shell's
// own ".backup" of the same file, measured in the same run.
//
//   bench_backup [tests]     (default: 1000000)
//
// Three figures: the copy itself against ".backup"; the whole automatic copy
// (copy, integrity check, test count) against ".backup" followed by the
// shell's "PRAGMA integrity_check"; and the longest stretch without a
// progress call, during which the window could not repaint.

#include "BenchSupport.h"

#include "backup/DatabaseCopy.h"
#include "database/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Runs = 3;
constexpr double Limit = 1.5;
constexpr double PauseLimitMs = 100;

void shell(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 %s failed: %s\n", qPrintable(arguments.join(QLatin1Char(' '))),
                     process.readAllStandardError().constData());
        std::exit(2);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("prom.mdb"));
    const QString out = dir.filePath(QStringLiteral("copy.mdb"));
    bench::makeTestDatabase(database, tests);
    std::printf("database: %d tests, %lld MB\n", tests, QFile(database).size() / (1024 * 1024));

    const auto fresh = [&] { QFile::remove(out); };
    const double shellBackup = bench::fastestMs(Runs, [&] {
        fresh();
        shell({database, QStringLiteral(".backup '%1'").arg(out)});
    });
    const double shellBackupAndCheck = bench::fastestMs(Runs, [&] {
        fresh();
        shell({database, QStringLiteral(".backup '%1'").arg(out)});
        shell({out, QStringLiteral("PRAGMA integrity_check")});
    });

    const double pagesOnly = bench::fastestMs(Runs, [&] {
        fresh();
        backup::copyFilePages(database, out);
    });

    Database held(database);
    held.open();
    double longestPauseMs = 0;
    const double wholeCopy = bench::fastestMs(Runs, [&] {
        fresh();
        QElapsedTimer sinceLast;
        sinceLast.start();
        backup::writeCopy(held, out, [&](int) {
            longestPauseMs = std::max(longestPauseMs, double(sinceLast.nsecsElapsed()) / 1e6);
            sinceLast.restart();
        });
    });

    bench::printRatio("copy (online backup)", pagesOnly, "sqlite3 .backup", shellBackup, Limit);
    bench::printRatio("copy, integrity check and count", wholeCopy, ".backup + integrity_check", shellBackupAndCheck,
                      Limit);
    bench::printRatio("copy, integrity check and count", wholeCopy, "sqlite3 .backup", shellBackup, Limit);
    std::printf("%-44s %9.2f ms  (limit %.0f ms) %s\n", "longest stretch without a progress call", longestPauseMs,
                PauseLimitMs, longestPauseMs <= PauseLimitMs ? "ok" : "OVER");
    return 0;
}

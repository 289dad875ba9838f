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

constexpr int Runs = 5;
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
    const auto shellBackup = [&] {
        fresh();
        shell({database, QStringLiteral(".backup '%1'").arg(out)});
    };
    const auto shellBackupAndCheck = [&] {
        shellBackup();
        shell({out, QStringLiteral("PRAGMA integrity_check")});
    };
    const auto pagesOnly = [&] {
        fresh();
        backup::copyFilePages(database, out);
    };
    Database held(database);
    double longestPauseMs = 0;
    const auto wholeCopy = [&] {
        fresh();
        QElapsedTimer sinceLast;
        sinceLast.start();
        backup::writeCopy(held, out, [&](int) {
            longestPauseMs = std::max(longestPauseMs, double(sinceLast.nsecsElapsed()) / 1e6);
            sinceLast.restart();
        });
    };

    // Baseline and measured runs take turns, so that a busy machine slows
    // both alike.
    double best[4] = {1e300, 1e300, 1e300, 1e300};
    for (int run = 0; run < Runs; ++run) {
        best[0] = std::min(best[0], bench::fastestMs(1, shellBackup));
        best[1] = std::min(best[1], bench::fastestMs(1, pagesOnly));
        best[2] = std::min(best[2], bench::fastestMs(1, shellBackupAndCheck));
        // The program holds its database the whole time, and the shell
        // cannot read a held file.
        held.open();
        best[3] = std::min(best[3], bench::fastestMs(1, wholeCopy));
        held.close();
    }

    bench::printRatio("copy (online backup)", best[1], "sqlite3 .backup", best[0], Limit);
    bench::printRatio("copy, integrity check and count", best[3], ".backup + integrity_check", best[2], Limit);
    bench::printRatio("copy, integrity check and count", best[3], "sqlite3 .backup", best[0], Limit);
    std::printf("%-44s %9.2f ms  (limit %.0f ms) %s\n", "longest stretch without a progress call", longestPauseMs,
                PauseLimitMs, longestPauseMs <= PauseLimitMs ? "ok" : "OVER");
    return 0;
}

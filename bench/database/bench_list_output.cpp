// The whole list printed by `promilog-cli list` against the sqlite3 shell
// printing the same columns of the same query from the same file, both
// writing to /dev/null, measured in turns in the same run.
//
//   bench_list_output [tests]      (default 1000000)
//
// Memory is the peak resident size of the command over the full list
// against its peak over an empty list. Both outputs are compared once, byte
// for byte, so the baseline is known to do the same work.

#include "BenchSupport.h"

#include "database/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int runs = 3;

const char *const shellQuery = "SELECT DeviceID, SerialNo, strftime('%d.%m.%Y %H:%M:%S', DateTime), AlcoholContent,"
                               " TestMode, ResultCode FROM Tests WHERE SerialNo<>0 ORDER BY DeviceID, SerialNo";

struct Command {
    QString program;
    QStringList arguments;
};

// Milliseconds the command took, its output going to `output`.
double runMs(const Command &command, const QString &output)
{
    QProcess process;
    process.setStandardOutputFile(output);
    QElapsedTimer timer;
    timer.start();
    process.start(command.program, command.arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(command.program),
                     process.readAllStandardError().constData());
        std::exit(2);
    }
    return timer.nsecsElapsed() / 1e6;
}

// The largest peak resident size of the children waited for so far, in kB.
long childrenPeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::fprintf(stderr, "the sqlite3 shell is missing (scripts/install-deps.sh installs it)\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prom.mdb"));
    const QString emptyPath = dir.filePath(QStringLiteral("empty.mdb"));
    bench::makeTestDatabase(path, tests);
    Database::create(emptyPath);
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/promilog-cli");
    const Command program{cli, {QStringLiteral("list"), QStringLiteral("--db"), path}};
    const Command baseline{shell, {QStringLiteral("-separator"), QStringLiteral("\t"), path, QLatin1String(shellQuery)}};

    // The peaks first: the children's peak only ever grows, so the empty
    // list goes before the full one and the shell after both.
    runMs({cli, {QStringLiteral("list"), QStringLiteral("--db"), emptyPath}}, QProcess::nullDevice());
    const long emptyPeak = childrenPeakKb();
    const QString programOut = dir.filePath(QStringLiteral("program.txt"));
    runMs(program, programOut);
    const long fullPeak = childrenPeakKb();
    const QString shellOut = dir.filePath(QStringLiteral("shell.txt"));
    runMs(baseline, shellOut);
    const bool same = contents(programOut) == contents(shellOut);
    QFile::remove(programOut);
    QFile::remove(shellOut);

    double ownMs = 1e300;
    double baseMs = 1e300;
    for (int round = 0; round < runs; ++round) {
        baseMs = std::min(baseMs, runMs(baseline, QProcess::nullDevice()));
        ownMs = std::min(ownMs, runMs(program, QProcess::nullDevice()));
    }

    std::printf("\n%d tests\n", tests);
    bench::printRatio("promilog-cli list > /dev/null", ownMs, "sqlite3 shell", baseMs, 1.3);
    const double extraMb = (fullPeak - emptyPeak) / 1024.0;
    std::printf("%-44s %9.1f MB above the empty list's peak (%ld kB; limit 100 MB) %s\n", "peak memory of the listing",
                extraMb, emptyPeak, extraMb <= 100 ? "ok" : "OVER");
    std::printf("output: %s\n", same ? "the same bytes as the shell's" : "DIFFERENT from the shell's");
    return same ? 0 : 1;
}

// The grid's find over a large list, for a text that only the last listed
// row shows, against the same question put to SQLite through its C
// interface (the rows of the list's filter showing the text in any of the
// five shown fields), in turns in the same run. Memory is the peak resident
// size of a process that opens the list and finds, against one doing the
// same on an empty list.
//
//   bench_find [tests]      (default 1000000)

#include "BenchSupport.h"

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int runs = 3;

// A result text no other row shows (the generated ones have a point).
const char *const needle = "7,777";
const char *const plainFind
    = "SELECT Counter FROM Tests WHERE SerialNo<>0 AND (DeviceID LIKE '%7,777%' OR SerialNo LIKE '%7,777%'"
      " OR strftime('%d.%m.%Y %H:%M:%S', DateTime) LIKE '%7,777%' OR AlcoholContent LIKE '%7,777%'"
      " OR TestMode LIKE '%7,777%')";

TextSearch search()
{
    TextSearch s;
    s.text = QString::fromLatin1(needle);
    return s;
}

qint64 plainMatch(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, plainFind, -1, &statement, nullptr);
    qint64 counter = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        counter = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return counter;
}

// Run in a process of its own: opens the list of `path`, finds and prints the
// process's peak resident memory in kB.
int printFindPeak(const QString &path)
{
    Database db(path);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(FilterState{}));
    list.open();
    list.findNext(-1, search());
    std::printf("%ld\n", bench::peakResidentKb());
    return 0;
}

long findPeakKb(const QString &path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), path});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLong();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--peak") == 0)
        return printFindPeak(QString::fromLocal8Bit(argv[2]));
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prom.mdb"));
    const QString emptyPath = dir.filePath(QStringLiteral("empty.mdb"));
    bench::makeTestDatabase(path, tests);
    Database::create(emptyPath);
    {
        sqlite3 *plain = bench::openPlain(path);
        bench::execPlain(plain, "UPDATE Tests SET AlcoholContent='7,777' WHERE Counter=(SELECT Counter FROM Tests"
                                " WHERE SerialNo<>0 ORDER BY DeviceID DESC, SerialNo DESC LIMIT 1)");
        bench::closePlain(plain);
    }
    const long emptyPeak = findPeakKb(emptyPath);
    const long fullPeak = findPeakKb(path);

    double baseMs = 1e300;
    double ownMs = 1e300;
    qint64 plainCounter = 0;
    int found = -1;
    int rows = 0;
    qint64 lastCounter = 0;
    for (int round = 0; round < runs; ++round) {
        sqlite3 *plain = bench::openPlain(path);
        bench::execPlain(plain, "PRAGMA locking_mode=EXCLUSIVE");
        baseMs = std::min(baseMs, bench::fastestMs(1, [&] { plainCounter = plainMatch(plain); }));
        bench::closePlain(plain);

        Database db(path);
        db.open();
        ListQuery list(db);
        list.setStatement(listStatement(FilterState{}));
        list.open();
        ownMs = std::min(ownMs, bench::fastestMs(1, [&] { found = list.findNext(-1, search()).value_or(-1); }));
        rows = list.recordCount();
        lastCounter = list.bookmark(rows - 1);
    }

    std::printf("\n%d tests listed\n", rows);
    bench::printRatio("find in the last row, from the top", ownMs, "C API", baseMs, 2.0);
    const double extraMb = (fullPeak - emptyPeak) / 1024.0;
    std::printf("%-44s %9.1f MB above the empty list's peak (%ld kB; limit 100 MB) %s\n",
                "peak memory of the list and the find", extraMb, emptyPeak, extraMb <= 100 ? "ok" : "OVER");
    const bool right = found == rows - 1 && plainCounter == lastCounter;
    std::printf("found row %d of %d (the baseline found Counter %lld, the last row's is %lld): %s\n", found + 1, rows,
                plainCounter, lastCounter, right ? "right" : "WRONG");
    return right ? 0 : 1;
}

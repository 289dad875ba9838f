// Opening the test list over a large database, against reading the same keys
// in list order through the SQLite C interface, measured in the same run.
//
//   bench_list [tests]      (default 1000000)
//
// Memory is the peak resident size of a process that opens the list,
// against one that opens an empty list.

#include "BenchSupport.h"

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int screen = 40;
constexpr int runs = 5;

const char *const allKeys = "SELECT Counter FROM Tests WHERE SerialNo<>0 ORDER BY DeviceID,SerialNo";
const char *const weekKeys = "SELECT Counter FROM Tests WHERE SerialNo<>0 AND DateTime>='2015-06-01 00:00:00'"
                             " AND DateTime<='2015-06-08 00:00:00' ORDER BY DeviceID,SerialNo";
const char *const lastScreen = "SELECT Counter, DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode"
                               " FROM Tests WHERE SerialNo<>0 ORDER BY DeviceID DESC, SerialNo DESC LIMIT 40";

FilterState everything()
{
    return FilterState{};
}

FilterState week()
{
    FilterState f;
    f.dateFilterOn = true;
    f.from = QDate(2015, 6, 1);
    f.to = QDate(2015, 6, 7);
    return f;
}

std::vector<qint64> plainKeys(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::vector<qint64> keys;
    while (sqlite3_step(statement) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    return keys;
}

int plainRows(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            sqlite3_column_text(statement, c);
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

void readScreen(ListQuery &list, int first)
{
    for (int i = first; i < std::min(first + screen, list.recordCount()); ++i)
        list.row(i);
}

// Run in a process of its own: opens the list of `path`, reads the first
// screen and prints the process's peak resident memory in kB.
int printListPeak(const QString &path)
{
    Database db(path);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(everything()));
    list.open();
    readScreen(list, 0);
    std::printf("%ld\n", bench::peakResidentKb());
    return 0;
}

// Peak resident memory of a fresh process that opens the list of `path`.
long listPeakKb(const QString &path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), path});
    child.waitForFinished(-1);
    const long kb = child.readAllStandardOutput().trimmed().toLong();
    std::printf("  %s: peak %ld kB\n", qPrintable(QFileInfo(path).fileName()), kb);
    return kb;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--peak") == 0)
        return printListPeak(QString::fromLocal8Bit(argv[2]));
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prom.mdb"));
    const QString emptyPath = dir.filePath(QStringLiteral("empty.mdb"));
    bench::makeTestDatabase(path, tests);
    Database::create(emptyPath);

    std::printf("memory:\n");
    const long emptyPeak = listPeakKb(emptyPath);
    const long fullPeak = listPeakKb(path);

    // Baseline and program take turns, round by round, so that both meet the
    // machine in the same moods; each has the file to itself while it runs
    // (the program's connection holds it exclusively).
    std::vector<qint64> expectedAll;
    std::vector<qint64> expectedWeek;
    double baseAll = 1e300, baseWeek = 1e300, baseLast = 1e300;
    double ownAll = 1e300, ownWeek = 1e300, ownLast = 1e300;
    double connectMs = 1e300;
    int countAll = 0;
    int countWeek = 0;
    bool orderAll = true;
    for (int round = 0; round < runs; ++round) {
        sqlite3 *plain = bench::openPlain(path);
        // The program's own connection settings, so that only the layer differs.
        bench::execPlain(plain, "PRAGMA locking_mode=EXCLUSIVE");
        baseAll = std::min(baseAll, bench::fastestMs(1, [&] { expectedAll = plainKeys(plain, allKeys); }));
        baseWeek = std::min(baseWeek, bench::fastestMs(1, [&] { expectedWeek = plainKeys(plain, weekKeys); }));
        baseLast = std::min(baseLast, bench::fastestMs(1, [&] { plainRows(plain, lastScreen); }));
        bench::closePlain(plain);

        Database db(path);
        connectMs = std::min(connectMs, bench::fastestMs(1, [&] { db.open(); }));
        ownAll = std::min(ownAll, bench::fastestMs(1, [&] {
            ListQuery list(db);
            list.setStatement(listStatement(everything()));
            list.open();
            readScreen(list, 0);
            countAll = list.recordCount();
        }));
        ownWeek = std::min(ownWeek, bench::fastestMs(1, [&] {
            ListQuery list(db);
            list.setStatement(listStatement(week()));
            list.open();
            readScreen(list, 0);
            countWeek = list.recordCount();
        }));
        ListQuery list(db);
        list.setStatement(listStatement(everything()));
        list.open();
        readScreen(list, 0);
        ownLast = std::min(ownLast, bench::fastestMs(1, [&] {
            list.setRecNo(list.recordCount());
            readScreen(list, list.recordCount() - screen);
        }));
        for (int i = 0; i < list.recordCount() && orderAll; i += 997)
            orderAll = size_t(i) < expectedAll.size() && list.bookmark(i) == expectedAll[size_t(i)];
    }

    std::printf("\n%d tests; connection opened (lock and check) in %.2f ms\n", tests, connectMs);
    bench::printRatio("unfiltered list open + first screen", ownAll, "baseline", baseAll, 2.0);
    bench::printExcess("jump to the last row (last screen)", ownLast, baseLast, 50);
    bench::printExcess("7-day filter open + first screen", ownWeek, baseWeek, 50);
    const double extraMb = (fullPeak - emptyPeak) / 1024.0;
    std::printf("%-44s %9.1f MB above the empty list's peak (limit 120 MB) %s\n", "peak memory of the unfiltered list",
                extraMb, extraMb <= 120 ? "ok" : "OVER");
    const bool countsExact = countAll == int(expectedAll.size()) && countWeek == int(expectedWeek.size()) && orderAll;
    std::printf("counts: unfiltered %d (expected %zu), 7 days %d (expected %zu), order %s: %s\n", countAll,
                expectedAll.size(), countWeek, expectedWeek.size(), orderAll ? "same" : "DIFFERENT",
                countsExact ? "exact" : "WRONG");
    return countsExact ? 0 : 1;
}

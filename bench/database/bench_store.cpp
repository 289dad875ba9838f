// Storing a download into a large database: the program's storing (durable
// commits of short batches, the duplicate test read once per download)
// against the same look-up and inserts through the SQLite C interface in one
// transaction,
// measured in the same run; then the disk syncs of one storing, counted
// with strace, and storing the same tests again.
//
//   bench_store [tests] [downloaded]      (defaults 1000000 3000)

#include "BenchSupport.h"

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/ScratchQuery.h"
#include "database/TestRowColumns.h"
#include "database/TestStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>

namespace {

QString deviceOf(int round)
{
    return QStringLiteral("9999%1-A391").arg(round);
}

// The baseline: the program's connection settings (exclusive locking, a
// write-ahead log, full synchronous commits), the same duplicate look-up (the
// instrument's stored tests in the download's range of test numbers, read
// once) and the same insert per row, all in one transaction.
class PlainStore {
public:
    explicit PlainStore(const QString &path)
        : db_(bench::openPlain(path))
    {
        bench::execPlain(db_, "PRAGMA locking_mode=EXCLUSIVE");
        bench::execPlain(db_, "PRAGMA synchronous=FULL");
        bench::execPlain(db_, "PRAGMA journal_mode=WAL");
        prepare("SELECT SerialNo, DateTime FROM Tests WHERE DeviceID=? AND SerialNo BETWEEN ? AND ?", &lookup_);
        prepare("INSERT INTO Tests (DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode)"
                " VALUES (?, ?, ?, ?, ?, ?)",
                &insert_);
    }
    ~PlainStore()
    {
        sqlite3_finalize(lookup_);
        sqlite3_finalize(insert_);
        bench::closePlain(db_);
    }

    int store(const QString &device, const QList<TestRow> &rows)
    {
        const QByteArray id = device.toUtf8();
        const auto key = [](int serialNo, const char *when) {
            return std::to_string(serialNo) + ' ' + std::string(when, 10) + ' ' + std::string(when + 11, 8);
        };
        int lowest = std::numeric_limits<int>::max();
        int highest = std::numeric_limits<int>::min();
        for (const TestRow &row : rows) {
            lowest = std::min(lowest, row.serialNo);
            highest = std::max(highest, row.serialNo);
        }
        int added = 0;
        bench::execPlain(db_, "BEGIN");
        std::unordered_set<std::string> known;
        sqlite3_bind_text(lookup_, 1, id.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int(lookup_, 2, lowest);
        sqlite3_bind_int(lookup_, 3, highest);
        while (sqlite3_step(lookup_) == SQLITE_ROW) {
            const char *when = reinterpret_cast<const char *>(sqlite3_column_text(lookup_, 1));
            if (when && std::strlen(when) >= 19)
                known.insert(key(sqlite3_column_int(lookup_, 0), when));
        }
        sqlite3_reset(lookup_);
        for (const TestRow &row : rows) {
            const QByteArray when = row.dateTime.toStoredText().toUtf8();
            if (!known.insert(key(row.serialNo, when.constData())).second)
                continue;
            const QByteArray alcohol = row.alcoholContent.toUtf8();
            const QByteArray mode = row.testMode.toUtf8();
            sqlite3_bind_text(insert_, 1, id.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int(insert_, 2, row.serialNo);
            sqlite3_bind_text(insert_, 3, when.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert_, 4, alcohol.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert_, 5, row.resultCode);
            sqlite3_bind_text(insert_, 6, mode.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert_) != SQLITE_DONE) {
                std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(db_));
                std::exit(2);
            }
            sqlite3_reset(insert_);
            ++added;
        }
        bench::execPlain(db_, "COMMIT");
        return added;
    }

private:
    void prepare(const char *sql, sqlite3_stmt **statement)
    {
        if (sqlite3_prepare_v2(db_, sql, -1, statement, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db_));
            std::exit(2);
        }
    }

    sqlite3 *db_ = nullptr;
    sqlite3_stmt *lookup_ = nullptr;
    sqlite3_stmt *insert_ = nullptr;
};

// The child run under strace: one storing of the download, nothing else.
int storeOnce(const QString &path, int downloaded)
{
    Database db(path);
    db.open();
    return teststore::store(db, deviceOf(9), bench::download(downloaded)).added == downloaded ? 0 : 1;
}

// Disk syncs (fsync and fdatasync) of one storing into a copy of `path`;
// -1 when strace is missing or fails.
int countSyncs(const QString &path, int downloaded, const QString &folder)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return -1;
    const QString copy = folder + QStringLiteral("/synced.mdb");
    const QString report = folder + QStringLiteral("/strace.txt");
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return -1;
    QProcess child;
    child.start(strace, {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("-e"),
                         QStringLiteral("trace=fsync,fdatasync"), QStringLiteral("-o"), report,
                         QCoreApplication::applicationFilePath(), QStringLiteral("--store-once"), copy,
                         QString::number(downloaded)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return -1;
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // "% time  seconds  usecs/call  calls  errors  syscall": sum the calls.
    static const QRegularExpression line(QStringLiteral("^\\s*[\\d.]+\\s+[\\d.]+\\s+\\d+\\s+(\\d+)\\s+(?:\\d+\\s+)?(fsync|fdatasync)\\s*$"));
    int syncs = 0;
    for (const QString &text : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            syncs += match.captured(1).toInt();
    }
    return syncs;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--store-once") == 0)
        return storeOnce(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    const int downloaded = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 3000;
    QTemporaryDir dir;
    const QString ownPath = dir.filePath(QStringLiteral("prom.mdb"));
    const QString basePath = dir.filePath(QStringLiteral("baseline.mdb"));
    bench::makeTestDatabase(ownPath, tests);
    bench::makeTestDatabase(basePath, tests);
    const QList<TestRow> rows = bench::download(downloaded);
    const int syncs = countSyncs(ownPath, downloaded, dir.path());

    PlainStore plain(basePath);
    Database db(ownPath);
    db.open();
    ListQuery list(db);
    bench::openWeekList(list);
    // Both write to the same disk: five rounds of fresh tests, taking turns
    // in which goes first, and the fastest of each counts.
    constexpr int rounds = 5;
    double firstMs = 1e300;
    double baseline = 1e300;
    int firstAdded = 0;
    int plainAdded = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto measureOwn = [&] {
            firstMs = std::min(firstMs, bench::fastestMs(1, [&] {
                firstAdded += teststore::store(db, deviceOf(round), rows, {}, &list).added;
            }));
        };
        const auto measurePlain = [&] {
            baseline = std::min(baseline, bench::fastestMs(1, [&] { plainAdded += plain.store(deviceOf(round), rows); }));
        };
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
    const double againMs = bench::fastestMs(3, [&] { again = teststore::store(db, deviceOf(0), rows, {}, &list); });
    list.enableControls();
    const int inFile = ScratchQuery(db).open(QStringLiteral("SELECT Count(*) FROM Tests"))[0].value(0).toInt();

    std::printf("\n%d tests in the database, %d downloaded, best of %d rounds\n", tests, downloaded, rounds);
    bench::printRatio("store new tests (durable batches)", firstMs, "one-transaction C API", baseline, 1.5);
    bench::printRatio("store the same tests again (all known)", againMs, "first store", firstMs, 0.2);
    std::printf("%-44s %9d      (limit 150) %s\n", "disk syncs of one store (strace)", syncs,
                syncs >= 0 && syncs <= 150 ? "ok" : syncs < 0 ? "NOT COUNTED" : "OVER");
    std::printf("  per test: new %.3f ms, known %.3f ms, baseline %.3f ms\n", firstMs / downloaded,
                againMs / downloaded, baseline / downloaded);
    const bool exact = firstAdded == rounds * downloaded && plainAdded == rounds * downloaded && again.added == 0
        && inFile == tests + rounds * downloaded;
    std::printf("counts: added %d (baseline %d) then %d, %d rows in the file (expected %d): %s\n", firstAdded,
                plainAdded, again.added, inFile, tests + rounds * downloaded, exact ? "exact" : "WRONG");
    return exact ? 0 : 1;
}

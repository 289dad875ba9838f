/*
 * Helpers shared by the benchmarks: reading the size argument, raw SQLite calls that end the
 * process with status 2 on error, and a generated test database. Also a synthetic download,
 * timing, peak memory, result lines and a week-long test list. `makeTestDatabase` generates each
 * size once into the temp directory and copies it for every run, so a benchmark may change its
 * copy freely.
 */
#include "BenchSupport.h"

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

int sizeArgument(int argc, char **argv, int fallback)
{
    // A missing, non-numeric or non-positive argument falls back: `atoi("abc")` is 0, which is not
    // above 0.
    if (argc < 2)
        return fallback;
    const int n = std::atoi(argv[1]);
    return n > 0 ? n : fallback;
}

sqlite3 *openPlain(const QString &path)
{
    sqlite3 *db = nullptr;
    // Read-write without the create flag: the file must already exist.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "open %s: %s\n", qPrintable(path), sqlite3_errmsg(db));
        std::exit(2);
    }
    return db;
}

void execPlain(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::exit(2);
    }
}

void closePlain(sqlite3 *db)
{
    sqlite3_close(db);
}

namespace {

constexpr int instruments = 50;
constexpr int batch = 500;

void fill(const QString &path, int tests)
{
    Database::create(path);
    sqlite3 *db = openPlain(path);
    // No syncing and a single transaction around every insert keep generating a million rows
    // short.
    execPlain(db, "PRAGMA synchronous=OFF");
    execPlain(db, "BEGIN");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Tests (DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode)"
                       " VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    QRandomGenerator random(20160517);
    // Ceiling division: 1,000,000 tests give 20,000 per instrument, and 1,001 tests give 21.
    const int perInstrument = (tests + instruments - 1) / instruments;
    const QDateTime start(QDate(2010, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 span = start.secsTo(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    const char *modes[] = {"Авто", "Ручной", "Отказ", "Калибровка"};
    int written = 0;
    // Downloads: a batch of one instrument's consecutive tests at a time,
    // the instruments taking turns.
    for (int first = 0; written < tests; first += batch) {
        // Order of rows: serials 1–500 of every instrument in turn, then 501–1000 of each, and so
        // on. `written < tests` can stop in the middle of a batch.
        for (int device = 0; device < instruments && written < tests; ++device) {
            // Instrument ids run 1000-A391, 1037-A391 … 2813-A391.
            const QByteArray id = QByteArray::number(1000 + device * 37) + "-A391";
            for (int serial = first + 1; serial <= first + batch && serial <= perInstrument && written < tests;
                 ++serial) {
                // Serials are spread evenly over the ten years, so each instrument's times grow
                // with its serial. Each instrument is shifted by a minute per index plus 0–49
                // random seconds. At most 315 M s × 20,000 fits in qint64.
                const qint64 at = span * serial / (perInstrument + 1) + device * 60 + random.bounded(50);
                const QByteArray when = start.addSecs(at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
                // Result codes run from -1 to 6.
                const int code = int(random.bounded(8)) - 1;
                const QByteArray alcohol = QByteArray::number(random.bounded(1000) / 1000.0, 'f', 3);
                sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
                // About one serial in 2000 is stored as 0.
                sqlite3_bind_int(insert, 2, random.bounded(2000) == 0 ? 0 : serial);
                sqlite3_bind_text(insert, 3, when.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 4, alcohol.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 5, code);
                sqlite3_bind_text(insert, 6, modes[serial % 4], -1, SQLITE_STATIC);
                if (sqlite3_step(insert) != SQLITE_DONE) {
                    std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(db));
                    std::exit(2);
                }
                // The statement is reset and reused for the next row.
                sqlite3_reset(insert);
                ++written;
            }
        }
    }
    sqlite3_finalize(insert);
    execPlain(db, "COMMIT");
    closePlain(db);
}

} // namespace

void makeTestDatabase(const QString &path, int tests)
{
    // One cache file per test count, kept across runs.
    const QString cached = QDir::temp().filePath(QStringLiteral("promilog-bench-%1-tests.mdb").arg(tests));
    if (!QFileInfo::exists(cached)) {
        std::printf("generating %d tests into %s ...\n", tests, qPrintable(cached));
        std::fflush(stdout);
        // Generating under a ".part" name means an interrupted run leaves nothing under the cached
        // name.
        const QString partial = cached + QStringLiteral(".part");
        QFile::remove(partial);
        fill(partial, tests);
        QFile::rename(partial, cached);
    }
    // QFile::copy does not overwrite, so the old copy is removed first.
    QFile::remove(path);
    if (!QFile::copy(cached, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(cached));
        std::exit(2);
    }
}

QList<TestRow> download(int count)
{
    QList<TestRow> rows;
    // Rows are 97 s apart from 8:00 on 2020-01-02. Alcohol cycles from 0.000 to 0.499 and codes
    // from -1 to 6.
    const QDateTime start(QDate(2020, 1, 2), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        TestRow row;
        row.serialNo = i + 1;
        row.dateTime = WallClock::fromDateTime(start.addSecs(qint64(i) * 97));
        row.alcoholContent = QString::number((i % 500) / 1000.0, 'f', 3);
        row.resultCode = i % 8 - 1;
        row.testMode = QStringLiteral("Авто");
        rows << row;
    }
    return rows;
}

double fastestMs(int runs, const std::function<void()> &work)
{
    // With `runs` at 0 the result stays 1e300.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

namespace {
long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}
} // namespace

long peakResidentKb()
{
    return statusKb("VmHWM");
}

void printRatio(const char *what, double measured, const char *against, double baseline, double limit)
{
    // Measured 150 ms against 100 ms gives a ratio of 1.50, which is "ok" at a 1.5 limit.
    const double ratio = measured / baseline;
    std::printf("%-44s %9.2f ms  %s %9.2f ms  ratio %5.2f  (limit %.2f) %s\n", what, measured, against, baseline,
                ratio, limit, ratio <= limit ? "ok" : "OVER");
}

void printExcess(const char *what, double measured, double baseline, double limitMs)
{
    // The limit applies to the difference in milliseconds, not to a ratio.
    const double excess = measured - baseline;
    std::printf("%-44s %9.2f ms  baseline %9.2f ms  excess %6.2f ms  (limit %.0f ms) %s\n", what, measured, baseline,
                excess, limitMs, excess <= limitMs ? "ok" : "OVER");
}

void openWeekList(ListQuery &list)
{
    // The list covers the week from 2019-12-27 to 2020-01-02, both days included.
    FilterState filter;
    filter.dateFilterOn = true;
    filter.from = QDate(2019, 12, 27);
    filter.to = QDate(2020, 1, 2);
    list.setStatement(listStatement(filter));
    list.open();
    list.disableControls();
}

} // namespace bench

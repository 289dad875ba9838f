// The statistics over a large database against the same grouping statements
// run through the SQLite C interface, measured in the same run.
//
//   bench_statistics [tests]      (default 1000000)
//
// The program's figures: the per-instrument table, the last checks' values,
// tests per period, the alcohol histogram and one instrument's checks.

#include "BenchSupport.h"

#include "database/Database.h"
#include "database/JetTranslator.h"
#include "database/ListStatement.h"
#include "database/ScratchQuery.h"
#include "statistics/AlcoholHistogram.h"
#include "statistics/CalibrationChecks.h"
#include "statistics/DeviceStatistics.h"
#include "statistics/StatisticsStatements.h"
#include "statistics/TestsPerPeriod.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int runs = 5;

// Every row read and every column fetched, as a caller of the C interface would.
int plainRows(sqlite3 *db, const QString &jetStatement, const std::function<void(sqlite3_stmt *)> &row = {})
{
    const QByteArray sql = jet::translate(jetStatement).statements.last().toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.constData(), sqlite3_errmsg(db));
        std::exit(2);
    }
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            sqlite3_column_text(statement, c);
        if (row)
            row(statement);
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

struct Figures {
    qint64 total = 0;
    int devices = 0;
    int periods = 0;
    qint64 positives = 0;
    int checks = 0;
};

// The same statements through the C interface; the last checks' instants come
// from the first statement, as in the program.
Figures plainFigures(sqlite3 *db, const FilterState &filter, const QString &device)
{
    Figures figures;
    QStringList lastChecks;
    QMap<QString, QString> lastCheckOf;
    plainRows(db, statistics::classCountsStatement(filter), [&](sqlite3_stmt *row) {
        figures.total += sqlite3_column_int64(row, 2);
        const QString id = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 0)));
        if (sqlite3_column_int(row, 1) == statistics::calibrationCheck)
            lastCheckOf[id] = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 4)));
        else
            lastCheckOf.insert(id, lastCheckOf.value(id));
    });
    figures.devices = int(lastCheckOf.size());
    for (const QString &instant : std::as_const(lastCheckOf))
        if (!instant.isEmpty())
            lastChecks.append(instant);
    plainRows(db, statistics::calibrationChecksAtStatement(filter, lastChecks));
    QSet<QString> days;
    plainRows(db, statistics::dailyCountsStatement(filter), [&](sqlite3_stmt *row) {
        days.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 0))));
    });
    figures.periods = int(days.size());
    plainRows(db, statistics::positiveAlcoholStatement(filter),
              [&](sqlite3_stmt *row) { figures.positives += sqlite3_column_int64(row, 1); });
    figures.checks = plainRows(db, statistics::calibrationSeriesStatement(filter, device));
    return figures;
}

Figures ownFigures(Database &db, const FilterState &filter, const QString &device)
{
    ScratchQuery query(db);
    Figures figures;
    const QList<statistics::DeviceStatistics> devices = statistics::deviceStatistics(query, filter);
    figures.total = statistics::totalOf(devices).total;
    figures.devices = int(devices.size());
    const QMap<QDate, statistics::ClassCounts> daily = statistics::dailyCounts(query, filter);
    statistics::groupByPeriod(daily);
    figures.periods = int(daily.size());
    const statistics::AlcoholHistogram histogram = statistics::alcoholHistogram(query, filter);
    for (qint64 n : histogram.counts)
        figures.positives += n;
    figures.positives += histogram.unreadable;
    figures.checks = int(statistics::calibrationSeries(query, filter, device).size());
    return figures;
}

FilterState year()
{
    FilterState f;
    f.dateFilterOn = true;
    f.from = QDate(2015, 1, 1);
    f.to = QDate(2015, 12, 31);
    return f;
}

bool same(const Figures &a, const Figures &b)
{
    return a.total == b.total && a.devices == b.devices && a.periods == b.periods && a.positives == b.positives
        && a.checks == b.checks;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prom.mdb"));
    bench::makeTestDatabase(path, tests);
    const QString device = QStringLiteral("1000-A391");

    struct Case {
        const char *name;
        FilterState filter;
        double base = 1e300;
        double own = 1e300;
        Figures plain;
        Figures program;
    };
    Case cases[] = {{"statistics, \"Все\", no date range", FilterState{}}, {"statistics, one year", year()}};
    // Baseline and program take turns so both meet the machine in the same
    // moods; each has the file to itself (the program holds it exclusively).
    for (int round = 0; round < runs; ++round) {
        for (Case &c : cases) {
            sqlite3 *plain = bench::openPlain(path);
            bench::execPlain(plain, "PRAGMA locking_mode=EXCLUSIVE");
            c.base = std::min(c.base, bench::fastestMs(1, [&] { c.plain = plainFigures(plain, c.filter, device); }));
            bench::closePlain(plain);
            Database db(path);
            db.open();
            c.own = std::min(c.own, bench::fastestMs(1, [&] { c.program = ownFigures(db, c.filter, device); }));
        }
    }

    std::printf("\n%d tests\n", tests);
    bool exact = true;
    for (const Case &c : cases) {
        bench::printRatio(c.name, c.own, "plain C API", c.base, 1.5);
        std::printf("  %lld tests in %d instruments, %d days, %lld positive, %d checks of %s: %s\n",
                    c.program.total, c.program.devices, c.program.periods, c.program.positives, c.program.checks,
                    qPrintable(device), same(c.plain, c.program) ? "same as the baseline" : "DIFFERENT");
        exact = exact && same(c.plain, c.program);
    }
    return exact ? 0 : 1;
}

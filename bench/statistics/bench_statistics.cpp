// The statistics over a large database against the same grouping statements
// run through the SQLite C interface, measured in the same run.
//
//   bench_statistics [tests]      (default 1000000)
//
// The program's figures: the per-instrument table, the last checks' values,
// tests per period, the alcohol histogram and one instrument's checks.

#include "BenchSupport.h"
#include "StatisticsBaseline.h"

#include "database/Database.h"
#include "database/ListStatement.h"
#include "database/ScratchQuery.h"
#include "statistics/AlcoholHistogram.h"
#include "statistics/CalibrationChecks.h"
#include "statistics/DeviceStatistics.h"
#include "statistics/TestsPerPeriod.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int runs = 5;

bench::StatisticsFigures ownFigures(Database &db, const FilterState &filter, const QString &device)
{
    ScratchQuery query(db);
    bench::StatisticsFigures figures;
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
        bench::StatisticsFigures plain;
        bench::StatisticsFigures program;
    };
    Case cases[] = {{"statistics, \"Все\", no date range", FilterState{}}, {"statistics, one year", year()}};
    // Baseline and program take turns so both meet the machine in the same
    // moods; each has the file to itself (the program holds it exclusively).
    for (int round = 0; round < runs; ++round) {
        for (Case &c : cases) {
            sqlite3 *plain = bench::openPlain(path);
            bench::execPlain(plain, "PRAGMA locking_mode=EXCLUSIVE");
            c.base = std::min(c.base, bench::fastestMs(1, [&] { c.plain = bench::plainStatistics(plain, c.filter, device); }));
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
                    qPrintable(device), c.plain == c.program ? "same as the baseline" : "DIFFERENT");
        exact = exact && c.plain == c.program;
    }
    return exact ? 0 : 1;
}

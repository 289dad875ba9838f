// Opening the statistics window with its charts over a large database,
// against the statistics' statements through the SQLite C interface in the
// same run; then how much the tests-per-period chart draws and how long it
// takes to redraw at a new size. The window may take what the statements may
// (half as long again as the plain ones) and 300 ms more for its table and
// charts.
//
//   QT_QPA_PLATFORM=offscreen bench_statistics_window [tests]   (default 1000000)

#include "BenchSupport.h"
#include "StatisticsBaseline.h"

#include "app/Mainunit.h"
#include "app/Statisticsunit.h"
#include "workplace/Session.h"
#include "database/Database.h"
#include "database/ScratchQuery.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

#include <cstdio>

namespace {

constexpr int runs = 6;
constexpr double statementsLimit = 1.5;
constexpr double windowMs = 300;
constexpr int resizes = 20;
constexpr int drawnLimit = 5000;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prom.mdb"));
    bench::makeTestDatabase(path, tests);
    const QString device = QStringLiteral("1000-A391"); // the window's first instrument

    // The grid's colours come from a main window, as in the program.
    workplace::Session session(path);
    MainFormOptions options;
    options.settings = [] { return std::unique_ptr<QSettings>(); };
    TMainForm main(session, options);
    const ClassColours colours = [&main](int code) {
        TestRow row;
        row.resultCode = code;
        CellParams params;
        main.TestsDBGridEhGetCellParams(row, params);
        return params;
    };

    // The window over a filter against the plain statements over it; the
    // tests-per-period chart's bars and its redraw time at a new size.
    struct Opened {
        double base = 1e300, own = 1e300, frame = 1e300;
        int drawn = 0;
        bool same = false;
    };
    const auto open = [&](const FilterState &filter) {
        Opened opened;
        bench::StatisticsFigures plain;
        qint64 shownTotal = 0;
        const auto runPlain = [&] {
            sqlite3 *db = bench::openPlain(path);
            bench::execPlain(db, "PRAGMA locking_mode=EXCLUSIVE");
            opened.base = std::min(opened.base, bench::fastestMs(1, [&] { plain = bench::plainStatistics(db, filter, device); }));
            bench::closePlain(db);
        };
        for (int round = 0; round < runs; ++round) {
            // The order within a round sways the times (the second one ran
            // slower in trials), so each goes first in half of the rounds.
            if (round % 2 == 0)
                runPlain();

            {
                Database database(path);
                database.open();
                ScratchQuery query(database);
                std::unique_ptr<TStatisticsForm> form;
                opened.own = std::min(opened.own, bench::fastestMs(1, [&] {
                    form = std::make_unique<TStatisticsForm>(query, filter, QDate(2020, 1, 1),
                                                             TStatisticsForm::SettingsSource{}, colours);
                    form->show();
                    form->grab(); // every visible control painted, the chart included
                }));
                shownTotal = statistics::totalOf(form->devices()).total;

                opened.drawn = 0;
                for (QAbstractSeries *series : form->PeriodChartView->chart()->series())
                    for (QBarSet *set : static_cast<QAbstractBarSeries *>(series)->barSets())
                        opened.drawn += set->count();
                opened.frame = std::min(opened.frame, bench::fastestMs(1, [&] {
                                            for (int i = 0; i < resizes; ++i) {
                                                form->resize(i % 2 ? QSize(1100, 760) : QSize(900, 620));
                                                form->PeriodChartView->grab();
                                            }
                                        }) / resizes);
            }
            if (round % 2 == 1)
                runPlain();
        }
        opened.same = shownTotal == plain.total;
        std::printf("  tests in the window %lld, baseline %lld: %s\n", shownTotal, plain.total,
                    opened.same ? "same" : "DIFFERENT");
        return opened;
    };
    FilterState one;
    one.deviceIndex = 1;
    one.deviceText = device;

    std::printf("\n%d tests\n", tests);
    bool same = true;
    for (const auto &[name, filter] : {std::pair{"\"Все\"", FilterState{}}, std::pair{"one instrument", one}}) {
        const Opened opened = open(filter);
        same = same && opened.same;
        const double limit = statementsLimit * opened.base + windowMs;
        std::printf("%-44s %9.2f ms  plain statements %9.2f ms  limit %.1f x + %.0f ms = %9.2f ms %s"
                    "  (beyond the plain statements: %.2f ms)\n",
                    qPrintable(QStringLiteral("window open, charts painted, %1").arg(QString::fromUtf8(name))),
                    opened.own, opened.base, statementsLimit, windowMs, limit, opened.own <= limit ? "ok" : "OVER",
                    opened.own - opened.base);
        std::printf("  %-42s %9d bars (limit %d) %s, %.1f ms a frame while resized\n", "tests-per-period chart draws",
                    opened.drawn, drawnLimit, opened.drawn <= drawnLimit ? "ok" : "OVER", opened.frame);
    }
    return same ? 0 : 1;
}

// Opening the statistics window with its charts over a large database,
// against the statistics' statements through the SQLite C interface in the
// same run; then how much the tests-per-period chart draws and how long it
// takes to redraw at a new size.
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

constexpr int runs = 3;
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

    double base = 1e300, own = 1e300, frame = 1e300;
    int drawn = 0;
    bench::StatisticsFigures plain;
    qint64 shownTotal = 0;
    for (int round = 0; round < runs; ++round) {
        sqlite3 *db = bench::openPlain(path);
        bench::execPlain(db, "PRAGMA locking_mode=EXCLUSIVE");
        base = std::min(base, bench::fastestMs(1, [&] { plain = bench::plainStatistics(db, FilterState{}, device); }));
        bench::closePlain(db);

        Database database(path);
        database.open();
        ScratchQuery query(database);
        std::unique_ptr<TStatisticsForm> form;
        own = std::min(own, bench::fastestMs(1, [&] {
            form = std::make_unique<TStatisticsForm>(query, FilterState{}, QDate(2020, 1, 1),
                                                     TStatisticsForm::SettingsSource{}, colours);
            form->show();
            form->grab(); // every visible control painted, the chart included
        }));
        shownTotal = statistics::totalOf(form->devices()).total;

        drawn = 0;
        for (QAbstractSeries *series : form->PeriodChartView->chart()->series())
            for (QBarSet *set : static_cast<QAbstractBarSeries *>(series)->barSets())
                drawn += set->count();
        frame = std::min(frame, bench::fastestMs(1, [&] {
                            for (int i = 0; i < resizes; ++i) {
                                form->resize(i % 2 ? QSize(1100, 760) : QSize(900, 620));
                                form->PeriodChartView->grab();
                            }
                        }) / resizes);
    }

    std::printf("\n%d tests\n", tests);
    bench::printExcess("statistics window open, charts painted", own, base, 300);
    std::printf("%-44s %9d bars (limit %d) %s, %.1f ms a frame while resized\n", "tests-per-period chart draws", drawn,
                drawnLimit, drawn <= drawnLimit ? "ok" : "OVER", frame);
    const bool same = shownTotal == plain.total;
    std::printf("tests in the window %lld, baseline %lld: %s\n", shownTotal, plain.total, same ? "same" : "DIFFERENT");
    return same ? 0 : 1;
}

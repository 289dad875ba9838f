/*
 * Tests the statistics window against a fixture database, covering its table figures, overdue
 * colouring, chart colours and axes, reference marks, PDF and spreadsheet export, opening from the
 * main window, and the error on an unreadable database. initTestCase builds one database and one
 * scratch query that every test shares. Each form gets a fixed today, settings read from an ini
 * file in the temporary directory, and cell colours taken from a real main window's grid. Settings
 * written by one test persist into the next, so tests that rely on defaults first remove the ini
 * file.
 */
#include "statistics/StatisticsSettings.h"
#include "app/Statisticsunit.h"
#include "app/StatusPanels.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/ScratchQuery.h"

#include "MainFormFixture.h"
#include "StatisticsFixture.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QStackedBarSeries>

namespace {

// Waits up to 60 seconds and returns only standard output. If the program is missing or hangs, the
// result may be empty, and the caller's assertion then fails.
QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Looks columns up by header text so the tests do not depend on column order. It returns -1 when
// no header matches, and every column must have a header item.
int column(const QTableWidget *table, const QString &title)
{
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->horizontalHeaderItem(c)->text() == title)
            return c;
    return -1;
}

} // namespace

class TestStatisticsWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tableShowsTheFigures();
    void overdueColourFollowsTheLimit();
    void chartsUseTheGridsColours();
    void referenceMarksChecksOutsideTheTolerance();
    void chartAxesShowNumbers_data();
    void chartAxesShowNumbers();
    void pdfHoldsTableAndCharts();
    void spreadsheetHoldsTheTable();
    void buttonOpensTheWindowOnTheCurrentFilter();
    void unreadableDatabaseIsReported();

private:
    std::unique_ptr<TStatisticsForm> makeForm(const FilterState &filter = {});
    // The grid's colours, as the main window hands them over.
    CellParams gridColours(int code);
    // Used only for its window's grid cell colouring, which gridColours queries. cleanupTestCase
    // releases its form.
    MainFormFixture colourSource_{{}, false};
    // Holds the database, the ini file and the exported files, and is removed together with the
    // test object.
    QTemporaryDir dir_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<ScratchQuery> query_;
    QString ini_;
    // 100-A391's last check was on 2016-05-13: 366 days before this.
    QDate today_ = QDate(2017, 5, 14);
};

void TestStatisticsWindow::initTestCase()
{
    // Created once; all tests read the same rows.
    const QString path = dir_.filePath(QStringLiteral("prom.mdb"));
    statsfixture::create(path);
    database_ = std::make_unique<Database>(path);
    query_ = std::make_unique<ScratchQuery>(*database_);
    ini_ = dir_.filePath(QStringLiteral("Promilog.ini"));
}

// The query is built on *database_, so it is released first.
void TestStatisticsWindow::cleanupTestCase()
{
    query_.reset();
    database_.reset();
    colourSource_.form.reset();
}

// Passes a row with only the result code set through the main window's cell-params handler, so the
// charts are compared with exactly the colours the grid would draw.
CellParams TestStatisticsWindow::gridColours(int code)
{
    CellParams params;
    TestRow row;
    row.resultCode = code;
    colourSource_.window().TestsDBGridEhGetCellParams(row, params);
    return params;
}

std::unique_ptr<TStatisticsForm> TestStatisticsWindow::makeForm(const FilterState &filter)
{
    // The path is copied so the settings factory does not read the member. Each call opens a fresh
    // QSettings on the same file, so values written by one form are seen by the next. The colour
    // lambda captures this, so the form must not outlive the test object.
    const QString ini = ini_;
    return std::make_unique<TStatisticsForm>(
        *query_, filter, today_, [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); },
        [this](int code) { return gridColours(code); });
}

void TestStatisticsWindow::tableShowsTheFigures()
{
    QFile::remove(ini_);
    const auto form = makeForm();
    const QTableWidget *table = form->DevicesTable;
    // Rows 0 to 2 are instruments and row 3 is the total row.
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("100-A391"));
    QCOMPARE(table->item(0, column(table, QStringLiteral("Всего")))->text(), QStringLiteral("13"));
    QCOMPARE(table->item(0, column(table, QStringLiteral("с алкоголем")))->text(), QStringLiteral("4"));
    QCOMPARE(table->item(0, column(table, QStringLiteral("Доля с алкоголем")))->text(), QStringLiteral("66,7 %"));
    QCOMPARE(table->item(0, column(table, QStringLiteral("Последняя поверка")))->text(),
             QStringLiteral("13.05.2016 12:00:00"));
    QCOMPARE(table->item(0, column(table, QStringLiteral("Результат поверки")))->text(), QStringLiteral("0,48"));
    QCOMPARE(table->item(3, 0)->text(), QStringLiteral("Итого"));
    // The total column sums every instrument, 13 of them from 100-A391.
    QCOMPARE(table->item(3, 1)->text(), QStringLiteral("16"));
    QCOMPARE(form->FilterLabel->text(), QStringLiteral("Прибор: Все; даты: все"));
}

void TestStatisticsWindow::overdueColourFollowsTheLimit()
{
    QFile::remove(ini_);
    const auto form = makeForm();
    // With no ini file, the limit starts at 365.
    QCOMPARE(form->LimitSpinBox->value(), 365);
    const QTableWidget *table = form->DevicesTable;
    const int days = column(table, QStringLiteral("Дней после поверки"));
    const QColor red(255, 0, 0);
    // 366 days exceed the limit of 365, so the cell is red; 359 days do not.
    QCOMPARE(table->item(0, days)->text(), QStringLiteral("366"));
    QCOMPARE(table->item(0, days)->foreground().color(), red);
    QCOMPARE(table->item(1, days)->text(), QStringLiteral("359"));
    QVERIFY(table->item(1, days)->foreground().color() != red);

    // At the limit a check is still in time; the limit is kept.
    form->LimitSpinBox->setValue(366);
    // At 366 the gap equals the limit, which still counts as in time. The new value is already in
    // the ini file, and a new form starts from it.
    QVERIFY(table->item(0, days)->foreground().color() != red);
    QCOMPARE(QSettings(ini_, QSettings::IniFormat).value(QStringLiteral("Statistics/CheckLimitDays")).toString(),
             QStringLiteral("366"));
    const auto reopened = makeForm();
    QCOMPARE(reopened->LimitSpinBox->value(), 366);
}

void TestStatisticsWindow::chartsUseTheGridsColours()
{
    const auto form = makeForm();
    QCOMPARE(form->testsPerPeriod().period, statistics::Period::Day);
    QChart *chart = form->PeriodChartView->chart();
    QCOMPARE(chart->series().size(), 1);
    auto *series = qobject_cast<QStackedBarSeries *>(chart->series().first());
    QVERIFY(series);
    QHash<QString, QBarSet *> sets;
    for (QBarSet *set : series->barSets())
        sets.insert(set->label(), set);
    // One bar set per result class, keyed by label.
    QCOMPARE(sets.size(), 8); // every class occurs in the fixture
    QCOMPARE(sets[QStringLiteral("без алкоголя")]->brush().color(), QColor(0, 128, 0));
    QCOMPARE(sets[QStringLiteral("с алкоголем")]->brush().color(), QColor(255, 0, 0));
    QCOMPARE(sets[QStringLiteral("отказ")]->brush().color(), QColor(255, 255, 0));
    QCOMPARE(sets[QStringLiteral("попытки выдоха")]->brush().color(), QColor(255, 255, 0));
    // Classes the grid draws alike differ in hatching.
    QVERIFY(sets[QStringLiteral("отказ")]->brush().style() != sets[QStringLiteral("попытки выдоха")]->brush().style());
    QCOMPARE(sets[QStringLiteral("автотест")]->brush().color(), QColor(0, 0, 255));
    // 50 days from 1 April to 20 May, the empty ones included.
    QCOMPARE(sets[QStringLiteral("с алкоголем")]->count(), 50);
}

void TestStatisticsWindow::referenceMarksChecksOutsideTheTolerance()
{
    QFile::remove(ini_);
    const auto form = makeForm();
    // Without settings, the first instrument is chosen.
    QCOMPARE(form->CheckDeviceComboBox->currentText(), QStringLiteral("100-A391"));
    const auto outside = [&]() -> QList<QPointF> {
        for (QAbstractSeries *series : form->CheckChartView->chart()->series())
            if (series->name() == QStringLiteral("вне допуска"))
                return static_cast<QScatterSeries *>(series)->points();
        return {};
    };
    // With no reference set, nothing is outside.
    QVERIFY(outside().isEmpty());
    // The reference uses a comma and the tolerance a point, so both decimal forms are accepted.
    // The check 0.48 is 0.02 from 0.50, more than 0.01, so exactly that point is marked.
    form->ReferenceEdit->setText(QStringLiteral("0,50"));
    form->ToleranceEdit->setText(QStringLiteral("0.01"));
    form->ReferenceChange();
    QCOMPARE(outside().size(), 1);
    QCOMPARE(outside().first().y(), 0.48);
    // A new form reads the stored values and shows the reference as 0,5 with its trailing zero
    // dropped.
    const auto reopened = makeForm();
    QCOMPARE(reopened->settings().reference.reference.value(), 0.5);
    QCOMPARE(reopened->settings().reference.tolerance.value(), 0.01);
    QCOMPARE(reopened->ReferenceEdit->text(), QStringLiteral("0,5"));

    // Another instrument's checks.
    form->CheckDeviceComboBox->setCurrentText(QStringLiteral("200-A391"));
    QVERIFY(outside().size() == 1 && outside().first().y() == 0.52);
}

void TestStatisticsWindow::chartAxesShowNumbers_data()
{
    // Columns are the chart tab's index, a pattern every axis label must match, and the least
    // number of matching labels.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("least");
    // Counts of tests: whole numbers.
    QTest::newRow("tests per day") << 0 << QStringLiteral("^\\d+$") << 3;
    QTest::newRow("alcohol content") << 1 << QStringLiteral("^\\d+$") << 3;
    // 100-A391's checks, 0,48 to 0,52, with a decimal comma.
    QTest::newRow("checks") << 2 << QStringLiteral("^0,\\d\\d$") << 3;
}

void TestStatisticsWindow::chartAxesShowNumbers()
{
    QFETCH(int, tab);
    QFETCH(QString, label);
    QFETCH(int, least);
    QFile::remove(ini_);
    const auto form = makeForm();
    form->ChartsTabWidget->setCurrentIndex(tab);
    // Axis labels exist as scene text items only once the view is shown and laid out.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The chart view is either a child of the tab page or the page itself.
    const auto *view = form->ChartsTabWidget->currentWidget()->findChild<QChartView *>();
    if (!view)
        view = qobject_cast<QChartView *>(form->ChartsTabWidget->currentWidget());
    QVERIFY(view);
    QStringList shown;
    for (QGraphicsItem *item : view->scene()->items()) {
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
            shown << text->toPlainText();
    }
    // On failure, the message lists every visible text found.
    QVERIFY2(shown.filter(QRegularExpression(label)).size() >= least, qPrintable(shown.join(u' ')));
}

void TestStatisticsWindow::pdfHoldsTableAndCharts()
{
    const auto form = makeForm();
    const QString pdf = dir_.filePath(QStringLiteral("Статистика.pdf"));
    // Replaces the file dialog. The inner lambda is needed because QCOMPARE returns void on
    // failure, while the outer lambda must return a path.
    form->askSaveFile = [&](QWidget *, const QString &proposed, const QString &) {
        [&] { QCOMPARE(proposed, QStringLiteral("Статистика.pdf")); }();
        return pdf;
    };
    form->PdfButton->click();
    QVERIFY(QFileInfo(pdf).size() > 0);
    // Needs the pdfinfo and pdftotext tools on PATH; the table and each chart make three pages.
    QVERIFY(run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString &expected : {QStringLiteral("Статистика тестов"), QStringLiteral("Прибор: Все; даты: все"),
                                    QStringLiteral("100-A391"), QStringLiteral("Итого"), QStringLiteral("66,7 %"),
                                    QStringLiteral("Тесты по дням"), QStringLiteral("Поверки прибора 100-A391"),
                                    QStringLiteral("Содержание алкоголя")})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    // Axis numbers in the program's decimal form, "0,50": a point appears
    // only inside dates.
    const QRegularExpression pointDecimal(QStringLiteral("(?<![\\d.])\\d+\\.\\d+(?![\\d.])"));
    // The pattern skips dates because the digits there border other points. The message shows the
    // first offending number.
    QVERIFY2(!text.contains(pointDecimal), qPrintable(pointDecimal.match(text).captured()));
}

void TestStatisticsWindow::spreadsheetHoldsTheTable()
{
    const auto form = makeForm();
    const QString xlsx = dir_.filePath(QStringLiteral("Статистика.xlsx"));
    form->askSaveFile = [&](QWidget *, const QString &, const QString &) { return xlsx; };
    form->XlsxButton->click();
    // unzip -p writes the first worksheet's XML to standard output.
    const QString sheet = run(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    QVERIFY(sheet.contains(QStringLiteral("100-A391")));
    QVERIFY(sheet.contains(QStringLiteral("Дней после поверки")));
    // Counts are numbers a spreadsheet can add up; the total's row holds 16.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"B5\" s=\"0\"><v>16</v></c>"))
            || sheet.contains(QStringLiteral("<c r=\"B5\"><v>16</v></c>")));

    // A file that cannot be written is reported and nothing else happens.
    testsupport::MessageRecorder recorder;
    form->askSaveFile = [&](QWidget *, const QString &, const QString &) {
        // The directory does not exist, so writing fails.
        return dir_.filePath(QStringLiteral("нет/такой/папки.xlsx"));
    };
    form->XlsxButton->click();
    QCOMPARE(recorder.messages().size(), 1);
    QVERIFY(recorder.messages().first().text.contains(QStringLiteral("Не удалось записать файл")));
}

void TestStatisticsWindow::buttonOpensTheWindowOnTheCurrentFilter()
{
    // A separate fixture with its own database, filled from the same statistics fixture.
    MainFormFixture fixture({}, false);
    statsfixture::create(fixture.databasePath());
    fixture.today = QDate(2016, 5, 17); // the week 11 to 17 May
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    QVERIFY(main.StatisticsBitBtn && main.StatisticsBitBtn->isVisible());
    QCOMPARE(main.StatisticsBitBtn->text(), QStringLiteral("Статистика"));

    QString label;
    QString total;
    // Runs once the click's modal loop is under way. It waits up to 5 seconds for the form, reads
    // it, and closes it so that click() returns.
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([] { return qobject_cast<TStatisticsForm *>(QApplication::activeModalWidget()); }, 5000);
        if (auto *form = qobject_cast<TStatisticsForm *>(QApplication::activeModalWidget())) {
            label = form->FilterLabel->text();
            // The last row is the total row, and column 1 holds its count.
            total = form->DevicesTable->item(form->DevicesTable->rowCount() - 1, 1)->text();
            form->CloseButton->click();
        }
    });
    main.StatisticsBitBtn->click();
    QCOMPARE(label, QStringLiteral("Прибор: Все; даты: 11.05.2016 – 17.05.2016"));
    // The window's total equals the main window's record count, so both count the same filtered
    // tests.
    QCOMPARE(QStringLiteral("Показано записей: ") + total, main.InfoStatusBar->panelText(0));
}

void TestStatisticsWindow::unreadableDatabaseIsReported()
{
    // The file does not exist; constructing the form must throw DatabaseError.
    Database missing(dir_.filePath(QStringLiteral("нет.mdb")));
    ScratchQuery query(missing);
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             TStatisticsForm(query, FilterState{}, today_, {}, [this](int code) { return gridColours(code); }));
}

PROMILOG_TEST_MAIN(TestStatisticsWindow)
#include "tst_statistics_window.moc"

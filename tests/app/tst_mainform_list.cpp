/*
 * Tests the test list as the main window shows it. init() gives each test function, and each data
 * row, a freshly shown window over the nine rows in `tests`, plus a message recorder. cleanup()
 * closes and drops both. setFilter sets the filter widgets and calls ApplyFilter. listed() reads
 * back each grid row as "instrument/serial". The checks then compare the list query's statement,
 * the listed rows, the status panels, the colour roles of the grid model and the messages
 * recorded.
 */
#include "MainFormFixture.h"
#include "TestSupport.h"

#include "app/DatePicker.h"
#include "app/StatusPanels.h"
#include "database/ListQuery.h"
#include "grid/GridColumns.h"
#include "grid/TestGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

// The test list seen through the main window: the statements the filter
// builds, what they list and in which order, the instrument list, the status
// bar, the row colours and sorting by a column title.
class TestMainFormList : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row. A failed QVERIFY here skips that test.
    void init();
    void cleanup();
    void statements_data();
    void statements();
    void listOrderAndFilter_data();
    void listOrderAndFilter();
    void rereadsOnlyWhenTheStatementChanges();
    void titleSortingIsUndoneByTheNextFilter();
    void deviceList();
    void selectDevice_data();
    void selectDevice();
    void statusBar();
    void rowColours_data();
    void rowColours();
    void nullResultCodeIsColouredAsNoAlcohol();
    void calendarClosingAppliesTheDates();
    void calendarNamesMonthsInRussian();
    void deletionThroughTheWindow();
    void failedDeletionIsWordedByTheWindow();
    void titleClickKeepsTheOperatorsTest();
    void findButtonOpensTheFindDialog();
    void screenshots();

private:
    // Sets the date filter, both pickers and the instrument, then applies. A null device leaves no
    // instrument selected, and a device not yet in the list is added first.
    void setFilter(bool dateOn, const QDate &from, const QDate &to, const QString &device);
    // Lists each grid row as "instrument/serial", taken from model columns 0 and 1, for example
    // "100-A391/1".
    QStringList listed() const;

    // Rebuilt for every test function by init().
    std::unique_ptr<MainFormFixture> fixture_;
    std::unique_ptr<testsupport::MessageRecorder> recorder_;
    // Valid only between init() and cleanup().
    TMainForm *main_ = nullptr;
};

namespace {

// Today is 1 March 2024 for these tests: the default range is 24 February to
// 1 March, its upper bound midnight after 1 March.
const QList<TestRow> tests = {
    dbfixture::row("9-A391", 7, dbfixture::at(2024, 2, 27), 6, "", "Нет результата"),
    dbfixture::row("100-A391", 3, dbfixture::at(2024, 3, 2, 0, 0, 0), 2, "", "Самотест"),
    dbfixture::row("12'3-A391", 5, dbfixture::at(2024, 2, 25), 4, "", "Отказ"),
    dbfixture::row("100-A391", 1, dbfixture::at(2024, 2, 24, 0, 0, 0), 0, "0.000"),
    dbfixture::row("100-A391", 0, dbfixture::at(2024, 2, 26), 0),
    dbfixture::row("12'3-A391", 1, dbfixture::at(2024, 2, 23, 23, 59, 59), 5, "", "Выдох"),
    dbfixture::row("100-A391", 4, dbfixture::at(2024, 3, 2, 0, 0, 1), 3, "", "Калибровка"),
    dbfixture::row("9-A391", 6, dbfixture::at(2024, 2, 28), -1, "", "?"),
    dbfixture::row("100-A391", 2, dbfixture::at(2024, 3, 1, 23, 59, 59), 1, "0.450"),
};

} // namespace

void TestMainFormList::init()
{
    fixture_ = std::make_unique<MainFormFixture>(tests);
    recorder_ = std::make_unique<testsupport::MessageRecorder>();
    QVERIFY(fixture_->show());
    main_ = &fixture_->window();
    // Activation over an existing database raises no message.
    QVERIFY(recorder_->messages().isEmpty());
}

void TestMainFormList::cleanup()
{
    // Closing asks first; the recorder answers Yes.
    if (main_)
        main_->close();
    // main_ points into the fixture's window, so it is cleared before the fixture is destroyed.
    // The recorder is reset last, so it still captures anything raised while the fixture goes
    // away.
    main_ = nullptr;
    fixture_.reset();
    recorder_.reset();
}

void TestMainFormList::setFilter(bool dateOn, const QDate &from, const QDate &to, const QString &device)
{
    main_->FilterSpeedButton->setChecked(dateOn);
    main_->DateTimePicker1->setDate(from);
    main_->DateTimePicker2->setDate(to);
    // isNull, not isEmpty, marks the "no instrument" case. A null device sets index -1 and leads
    // to DeviceID='' in the statement.
    if (device.isNull()) {
        main_->DeviceComboBox->setCurrentIndex(-1);
    } else {
        if (main_->DeviceComboBox->findText(device) < 0)
            main_->DeviceComboBox->addItem(device);
        main_->DeviceComboBox->setCurrentIndex(main_->DeviceComboBox->findText(device));
    }
    // ApplyFilter is called explicitly, because setting the widgets alone does not necessarily
    // rebuild the statement.
    main_->ApplyFilter();
}

QStringList TestMainFormList::listed() const
{
    QStringList rows;
    const QAbstractItemModel *model = main_->TestsDBGridEh->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString() + '/' + model->index(row, 1).data().toString();
    return rows;
}

// Pickers from 12 to 18 May give an upper bound of 05/19/2016, the day after the second picker.
// The hint is the filter button's tooltip, which has one wording when dates are applied and
// another when they are not.
void TestMainFormList::statements_data()
{
    QTest::addColumn<bool>("dateOn");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("hint");
    const QString on = QStringLiteral("Показаны записи за выбранный промежуток");
    const QString off = QStringLiteral("Показать записи за выбранный промежуток");
    const QString tail = QStringLiteral("\n\rORDER BY DeviceID,SerialNo");
    const QString dates = QStringLiteral("(Tests.DateTime>=#05/12/2016#) AND (Tests.DateTime<=#05/19/2016#)");
    QTest::newRow("dates, one instrument")
        << true << "123-A391"
        << "Select * FROM Tests where (SerialNo<>0) AND ( " + dates + " AND (DeviceID='123-A391') )" + tail << on;
    QTest::newRow("dates, all instruments")
        << true << "Все" << "Select * FROM Tests where (SerialNo<>0) AND ( " + dates + " )" + tail << on;
    QTest::newRow("no dates, one instrument")
        << false << "123-A391" << "Select * FROM Tests where (SerialNo<>0) AND ( (DeviceID='123-A391') )" + tail << off;
    QTest::newRow("no dates, all instruments") << false << "Все" << "Select * FROM Tests where (SerialNo<>0)" + tail
                                               << off;
    // A single quote in the instrument number is doubled inside the SQL literal.
    QTest::newRow("apostrophe in the instrument number is escaped")
        << false << "12'3-A391" << "Select * FROM Tests where (SerialNo<>0) AND ( (DeviceID='12''3-A391') )" + tail
        << off;
    // With no instrument selected, the statement asks for an empty DeviceID and so lists nothing.
    QTest::newRow("no instrument selected") << false << QString()
                                            << "Select * FROM Tests where (SerialNo<>0) AND ( (DeviceID='') )" + tail
                                            << off;
}

void TestMainFormList::statements()
{
    QFETCH(bool, dateOn);
    QFETCH(QString, device);
    QFETCH(QString, expected);
    QFETCH(QString, hint);
    setFilter(dateOn, QDate(2016, 5, 12), QDate(2016, 5, 18), device);
    QCOMPARE(main_->session().list().statement(), expected);
    QCOMPARE(main_->FilterSpeedButton->toolTip(), hint);
    QVERIFY(main_->session().list().isOpen());
}

void TestMainFormList::listOrderAndFilter_data()
{
    QTest::addColumn<bool>("dateOn");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("expected");
    const QDate from(2024, 2, 24);
    const QDate to(2024, 3, 1);
    // The bounds run from 24 Feb 00:00 to 2 Mar 00:00 inclusive. 100-A391/1 at 24 Feb 00:00:00 and
    // 100-A391/3 at 2 Mar 00:00:00 are in, while 100-A391/4 at 00:00:01 and 12'3-A391/1 at 23 Feb
    // 23:59:59 are out. Ordering by DeviceID as text puts "100" before "12'3" before "9".
    QTest::newRow("default range, bounds inclusive, midnight after the last day listed")
        << true << from << to << "Все"
        << QStringList{"100-A391/1", "100-A391/2", "100-A391/3", "12'3-A391/5", "9-A391/6", "9-A391/7"};
    // Without dates, only the SerialNo<>0 condition remains, so 8 of the 9 rows are listed.
    QTest::newRow("no dates: everything but test number 0")
        << false << from << to << "Все"
        << QStringList{"100-A391/1", "100-A391/2", "100-A391/3", "100-A391/4",
                       "12'3-A391/1", "12'3-A391/5", "9-A391/6", "9-A391/7"};
    QTest::newRow("instrument with an apostrophe") << false << from << to << "12'3-A391"
                                                   << QStringList{"12'3-A391/1", "12'3-A391/5"};
    QTest::newRow("instrument and dates") << true << from << to << "12'3-A391" << QStringList{"12'3-A391/5"};
    // A one-day range lists only that day's row.
    QTest::newRow("one day") << true << QDate(2024, 2, 27) << QDate(2024, 2, 27) << "Все" << QStringList{"9-A391/7"};
    // A reversed range matches nothing and gives an empty list, not an error.
    QTest::newRow("upper date before the lower one") << true << to << from << "Все" << QStringList{};
    QTest::newRow("no instrument selected") << false << from << to << QString() << QStringList{};
}

void TestMainFormList::listOrderAndFilter()
{
    QFETCH(bool, dateOn);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, device);
    QFETCH(QStringList, expected);
    setFilter(dateOn, from, to, device);
    QCOMPARE(listed(), expected);
}

// ApplyFilter with an identical statement must not re-read, so selection and record stay. A
// changed statement re-reads and clears the selection.
void TestMainFormList::rereadsOnlyWhenTheStatementChanges()
{
    // Counts the list query's dataReset signals, each of which marks a re-read.
    QSignalSpy resets(&main_->session().list(), &ListQuery::dataReset);
    main_->TestsDBGridEh->setRowSelected(1, true);
    main_->session().list().setRecNo(3);

    main_->ApplyFilter();
    QCOMPARE(resets.count(), 0);
    QCOMPARE(main_->TestsDBGridEh->selectedCount(), 1);
    QCOMPARE(main_->session().list().recNo(), 3);

    // Turning the dates off re-reads and lists all 8 nonzero serials.
    main_->FilterSpeedButton->click();
    QVERIFY(resets.count() > 0);
    QCOMPARE(main_->TestsDBGridEh->selectedCount(), 0);
    QCOMPARE(listed().size(), 8);

    main_->TestsDBGridEh->setRowSelected(0, true);
    resets.clear();
    // Turning the dates back on re-reads again and returns to the 6 rows of the default range.
    main_->FilterSpeedButton->click();
    QVERIFY(resets.count() > 0);
    QCOMPARE(main_->TestsDBGridEh->selectedCount(), 0);
    QCOMPARE(listed().size(), 6);
    QVERIFY(!main_->session().list().controlsDisabled());
}

void TestMainFormList::titleSortingIsUndoneByTheNextFilter()
{
    TestGrid *grid = main_->TestsDBGridEh;
    QHeaderView *titles = grid->horizontalHeader();
    // Aims 5 px into the SerialNo title at half the header's height.
    const QPoint serialTitle(titles->sectionViewportPosition(gridcolumns::SerialNo) + 5, titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, serialTitle);
    // The first click sorts ascending and the second descending. The statement then ends in ORDER
    // BY SerialNo DESC, so 9-A391/7 (serial 7) comes first and 100-A391/1 comes last.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, serialTitle);
    QVERIFY(main_->session().list().statement().endsWith(QStringLiteral("\n\rORDER BY SerialNo DESC")));
    QCOMPARE(listed().first(), QStringLiteral("9-A391/7"));
    QCOMPARE(listed().last(), QStringLiteral("100-A391/1"));
    grid->setRowSelected(2, true);

    // Same filter, but the statement no longer matches: read again in the
    // default order, markers and selection gone.
    main_->ApplyFilter();
    QVERIFY(main_->session().list().statement().endsWith(QStringLiteral("\n\rORDER BY DeviceID,SerialNo")));
    // Both the grid's sort column and the header's indicator are cleared.
    QCOMPARE(grid->sortColumn(), -1);
    QCOMPARE(titles->sortIndicatorSection(), -1);
    QCOMPARE(grid->selectedCount(), 0);
    QCOMPARE(listed().first(), QStringLiteral("100-A391/1"));
    QCOMPARE(listed().last(), QStringLiteral("9-A391/7"));
}

void TestMainFormList::deviceList()
{
    QStringList items;
    for (int i = 0; i < main_->DeviceComboBox->count(); ++i)
        items << main_->DeviceComboBox->itemText(i);
    // The all-instruments item comes first. The rest are sorted before comparing, so only the set
    // of numbers is checked, not their order.
    QCOMPARE(items.first(), QStringLiteral("Все"));
    items.removeFirst();
    items.sort();
    QCOMPARE(items, (QStringList{"100-A391", "12'3-A391", "9-A391"}));
    QCOMPARE(main_->DeviceComboBox->currentIndex(), 0);

    // Typing into the closed list opens it instead of changing the filter.
    const QString statement = main_->session().list().statement();
    main_->DeviceComboBox->setFocus();
    // A printable key on the closed combo box opens its popup, and the statement stays the same.
    QTest::keyClick(main_->DeviceComboBox, '9');
    QTRY_VERIFY(main_->DeviceComboBox->view()->isVisible());
    QCOMPARE(main_->session().list().statement(), statement);
    main_->DeviceComboBox->hidePopup();

    // Rebuilding leaves no entry selected; the caller picks one.
    main_->FillDeviceList();
    // Four items: the all-instruments item plus the 3 instruments in the data.
    QCOMPARE(main_->DeviceComboBox->count(), 4);
    QCOMPARE(main_->DeviceComboBox->currentIndex(), -1);
}

void TestMainFormList::selectDevice_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");
    // count is the expected number of combo items: 4 when the instrument is already listed, 5 when
    // it has to be added.
    QTest::newRow("listed") << "9-A391" << "9-A391" << 4 << QStringList{"9-A391/6", "9-A391/7"};
    // Matching ignores letter case, and the listed spelling is what ends up selected.
    QTest::newRow("differs in letter case only") << "9-a391" << "9-A391" << 4 << QStringList{"9-A391/6", "9-A391/7"};
    QTest::newRow("apostrophe") << "12'3-a391" << "12'3-A391" << 4 << QStringList{"12'3-A391/5"};
    // An unknown number is added and selected, and the list comes back empty.
    QTest::newRow("not listed yet is added") << "555-A391" << "555-A391" << 5 << QStringList{};
}

void TestMainFormList::selectDevice()
{
    QFETCH(QString, number);
    QFETCH(QString, selected);
    QFETCH(int, count);
    QFETCH(QStringList, expected);
    main_->SelectDevice(number);
    QCOMPARE(main_->DeviceComboBox->currentText(), selected);
    QCOMPARE(main_->DeviceComboBox->count(), count);
    QCOMPARE(listed(), expected);
}

// Panel 0 shows the listed count, panel 1 the 1-based current record and panel 2 the selection
// count, empty when nothing is selected.
void TestMainFormList::statusBar()
{
    StatusPanels *status = main_->InfoStatusBar;
    QCOMPARE(status->panelText(0), QStringLiteral("Показано записей: 6"));
    QCOMPARE(status->panelText(1), QStringLiteral("Текущая запись: 1"));
    QCOMPARE(status->panelText(2), QString());

    main_->session().list().setRecNo(4);
    QCOMPARE(status->panelText(1), QStringLiteral("Текущая запись: 4"));
    main_->TestsDBGridEh->setRowSelected(0, true);
    QCOMPARE(status->panelText(2), QStringLiteral("Выбрано: 1"));
    main_->TestsDBGridEh->setRowSelected(5, true);
    QCOMPARE(status->panelText(2), QStringLiteral("Выбрано: 2"));
    main_->TestsDBGridEh->clearSelectedRows();
    QCOMPARE(status->panelText(2), QString());

    // While IsLoading is set, panel 0 shows the loading text and panels 1 and 2 stay empty, even
    // as the selection and record change.
    main_->IsLoading = true;
    main_->TestsDBGridEh->setRowSelected(0, true);
    main_->session().list().setRecNo(2);
    QCOMPARE(status->panelText(0), QStringLiteral("Загрузка данных"));
    QCOMPARE(status->panelText(1), QString());
    QCOMPARE(status->panelText(2), QString());
    main_->IsLoading = false;
    // The first record move after loading ends refreshes all panels. The row selected during
    // loading now counts as 1.
    main_->session().list().setRecNo(3);
    QCOMPARE(status->panelText(0), QStringLiteral("Показано записей: 6"));
    QCOMPARE(status->panelText(1), QStringLiteral("Текущая запись: 3"));
    QCOMPARE(status->panelText(2), QStringLiteral("Выбрано: 1"));

    // An instrument with no rows shows 0 records and current record 0.
    main_->SelectDevice(QStringLiteral("555-A391"));
    QCOMPARE(status->panelText(0), QStringLiteral("Показано записей: 0"));
    QCOMPARE(status->panelText(1), QStringLiteral("Текущая запись: 0"));
    QCOMPARE(status->panelText(2), QString());
}

void TestMainFormList::rowColours_data()
{
    QTest::addColumn<QString>("row");  // instrument/test number as listed
    QTest::addColumn<int>("resultCode");
    QTest::addColumn<QColor>("font");
    QTest::addColumn<QColor>("background");
    // An invalid QColor() means the model returns no usable colour for that role. Codes 4 and 5
    // alone get a yellow background, and every code other than 0 and 1 is drawn in blue.
    const QColor green(0, 128, 0), red(255, 0, 0), blue(0, 0, 255), yellow(255, 255, 0);
    QTest::newRow("0 without alcohol") << "100-A391/1" << 0 << green << QColor();
    QTest::newRow("1 with alcohol") << "100-A391/2" << 1 << red << QColor();
    QTest::newRow("2 self-test") << "100-A391/3" << 2 << blue << QColor();
    QTest::newRow("3 calibration check") << "100-A391/4" << 3 << blue << QColor();
    QTest::newRow("4 refusal") << "12'3-A391/5" << 4 << blue << yellow;
    QTest::newRow("5 exhale attempts") << "12'3-A391/1" << 5 << blue << yellow;
    QTest::newRow("6 no result") << "9-A391/7" << 6 << blue << QColor();
    QTest::newRow("-1 not recognised") << "9-A391/6" << -1 << blue << QColor();
}

void TestMainFormList::rowColours()
{
    QFETCH(QString, row);
    QFETCH(int, resultCode);
    QFETCH(QColor, font);
    QFETCH(QColor, background);
    // With dates off, every row with a nonzero serial is listed, so each data row's target can be
    // found.
    setFilter(false, QDate(2024, 2, 24), QDate(2024, 3, 1), QStringLiteral("Все"));
    const int index = int(listed().indexOf(row));
    QVERIFY(index >= 0);
    const QAbstractItemModel *model = main_->TestsDBGridEh->model();
    // Confirms the row carries the code named in the data row before its colours are checked.
    QCOMPARE(main_->TestsDBGridEh->listModel()->testRow(index).resultCode, resultCode);
    // Every column of the row must carry the same foreground and background.
    for (int column = 0; column < gridcolumns::Count; ++column) {
        QCOMPARE(model->index(index, column).data(Qt::ForegroundRole).value<QColor>(), font);
        QCOMPARE(model->index(index, column).data(Qt::BackgroundRole).value<QColor>(), background);
    }
}

void TestMainFormList::nullResultCodeIsColouredAsNoAlcohol()
{
    // Adds a row whose ResultCode is Null. The call must report 1 affected row.
    QCOMPARE(main_->session().scratch().execute(QStringLiteral(
                 "INSERT INTO Tests (DeviceID, SerialNo, DateTime, ResultCode) VALUES ('55-A391', 9, #02/26/2024#, Null)")),
             1);
    main_->SelectDevice(QStringLiteral("55-A391"));
    QCOMPARE(listed(), QStringList{"55-A391/9"});
    const QAbstractItemModel *model = main_->TestsDBGridEh->model();
    // A Null code is painted green, the same as code 0, and has no background.
    QCOMPARE(model->index(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
    QVERIFY(!model->index(0, 3).data(Qt::BackgroundRole).isValid());
}

void TestMainFormList::calendarClosingAppliesTheDates()
{
    // Turns the date filter off first, so that applying the dates again is observable.
    main_->FilterSpeedButton->click();
    const QString undated = main_->session().list().statement();
    // Typing a date raises nothing by itself.
    main_->DateTimePicker1->setDate(QDate(2024, 2, 27));
    main_->DateTimePicker2->setDate(QDate(2024, 2, 27));
    QCOMPARE(main_->session().list().statement(), undated);

    // Hiding the calendar popup is what applies the dates: the date filter comes back on and only
    // 27 Feb is listed.
    QWidget *popup = main_->DateTimePicker2->calendarPopup();
    popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    popup->hide();
    QVERIFY(main_->FilterSpeedButton->isChecked());
    QCOMPARE(listed(), QStringList{"9-A391/7"});
    QVERIFY(main_->session().list().statement().contains(QStringLiteral("#02/27/2024#")));
}

// The tests run under an English locale, as a machine set up in another
// language would; the calendar still speaks the operator's language.
void TestMainFormList::calendarNamesMonthsInRussian()
{
    for (DatePicker *picker : {main_->DateTimePicker1, main_->DateTimePicker2}) {
        picker->setDate(QDate(2024, 2, 27));
        // Finds the calendar's month button by the object name Qt gives it, because its text
        // carries the month name.
        const auto *month = picker->calendarWidget()->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("февраль"));
        // The week starts on Monday whatever the test locale.
        QCOMPARE(picker->calendarWidget()->firstDayOfWeek(), Qt::Monday);
    }
}

// Rows 0 and 4 of the default list are 100-A391/1 and 9-A391/6. Ctrl+Delete asks once, the
// recorder answers Yes, and both rows are removed.
void TestMainFormList::deletionThroughTheWindow()
{
    main_->TestsDBGridEh->setRowSelected(0, true);
    main_->TestsDBGridEh->setRowSelected(4, true);
    main_->TestsDBGridEh->setFocus();
    QTest::keyClick(main_->TestsDBGridEh, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(recorder_->messages().size(), 1);
    QCOMPARE(listed(), (QStringList{"100-A391/2", "100-A391/3", "12'3-A391/5", "9-A391/7"}));
    QCOMPARE(main_->InfoStatusBar->panelText(0), QStringLiteral("Показано записей: 4"));
    QCOMPARE(main_->InfoStatusBar->panelText(2), QString());
    // The database itself keeps 9 - 2 = 7 rows.
    QCOMPARE(main_->session().scratch().open(QStringLiteral("SELECT Counter FROM Tests")).size(), tests.size() - 2);
}

// The grid leaves the words for a failed deletion to the window it sits in.
void TestMainFormList::failedDeletionIsWordedByTheWindow()
{
    QSqlQuery refuse(main_->session().database().connection());
    // A temporary SQLite trigger aborts every DELETE on Tests with the given message.
    QVERIFY(refuse.exec(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE DELETE ON Tests BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    // Releases the statement, so it holds nothing open during the deletion that follows.
    refuse.finish();
    const QStringList before = listed();
    main_->TestsDBGridEh->setRowSelected(0, true);
    main_->TestsDBGridEh->setFocus();
    QTest::keyClick(main_->TestsDBGridEh, Qt::Key_Delete, Qt::ControlModifier);
    // Two messages appear: the confirmation first and the error second.
    QCOMPARE(recorder_->messages().size(), 2);
    const messages::Message failure = recorder_->messages().at(1);
    // The window wraps the database's own text in its prefix and ends it with a full stop.
    QCOMPARE(failure.text, QStringLiteral("Ошибка базы данных: disk is full."));
    QCOMPARE(failure.icon, messages::Icon::Error);
    QCOMPARE(listed(), before);
}

// The operator picks test 20 of a long list, scrolls so that another test is
// at the top and clicks a column title: the test picked stays current.
void TestMainFormList::titleClickKeepsTheOperatorsTest()
{
    QList<TestRow> many;
    // 150 rows at one-minute steps from 08:00, so their time order and serial order agree.
    for (int serial = 1; serial <= 150; ++serial)
        many.append(dbfixture::row("12345-A391", serial, dbfixture::at(2024, 2, 28, 8).addSecs(60 * serial), 0, "0.000"));
    // Uses its own window with a long list, separate from the one init() built.
    MainFormFixture fixture(many);
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    main.resize(760, 520);
    TestGrid *grid = main.TestsDBGridEh;
    StatusPanels *status = main.InfoStatusBar;
    // Reads the serial of the grid's current row from the list model, independent of the status
    // bar.
    const auto currentSerial = [&] { return grid->listModel()->testRow(grid->currentRow()).serialNo; };
    QHeaderView *titles = grid->horizontalHeader();
    const auto clickTitle = [&](int column) {
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + 10, titles->height() / 2));
    };

    // Clicking the cell of row 19 makes serial 20 current.
    grid->scrollTo(grid->model()->index(19, 1), QAbstractItemView::PositionAtTop);
    const QRect cell = grid->visualRect(grid->model()->index(19, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(status->panelText(1), QStringLiteral("Текущая запись: 20"));
    // Selects rows 5 and 40. Their bookmarks are kept to check the selection after the re-sorts.
    grid->setRowSelected(5, true);
    grid->setRowSelected(40, true);
    const QList<qint64> selected = grid->selectedBookmarks();
    // Scrolls so row 3 is at the top, so the top row and the current row differ.
    grid->scrollTo(grid->model()->index(3, 1), QAbstractItemView::PositionAtTop);
    QCOMPARE(grid->rowAt(0), 3);

    // For a single instrument, ascending by serial matches the default order, so serial 20 is
    // still record 20.
    clickTitle(gridcolumns::SerialNo);
    QCOMPARE(grid->sortOrder(), Qt::AscendingOrder);
    QCOMPARE(currentSerial(), 20);
    QCOMPARE(status->panelText(1), QStringLiteral("Текущая запись: 20"));

    // Sorted descending, serial 20 becomes record 150 - 20 + 1 = 131, and it stays current.
    clickTitle(gridcolumns::SerialNo);
    QCOMPARE(grid->sortOrder(), Qt::DescendingOrder);
    QCOMPARE(currentSerial(), 20);
    QCOMPARE(status->panelText(1), QStringLiteral("Текущая запись: 131"));
    const QList<qint64> stillSelected = grid->selectedBookmarks();
    // The selection follows the records by bookmark. The bookmarks are compared as sets because
    // their order can change.
    QCOMPARE(QSet<qint64>(stillSelected.begin(), stillSelected.end()), QSet<qint64>(selected.begin(), selected.end()));

    // The confirmation names the test that would go.
    grid->clearSelectedRows();
    // With the answer No queued and earlier messages cleared, the question can be checked and
    // nothing is deleted.
    recorder_->queueAnswer(messages::Answer::No);
    recorder_->clear();
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(recorder_->messages().size(), 1);
    // With no rows selected, the question names the current test: serial 20 of its instrument.
    QCOMPARE(recorder_->messages().first().text, QStringLiteral("Удалить запись 12345-A391 № 20?"));
    QCOMPARE(grid->model()->rowCount(), 150);
    main.close();
}

void TestMainFormList::findButtonOpensTheFindDialog()
{
    bool wasModal = false;
    // click() blocks in the dialog's modal loop. This zero-delay timer fires inside that loop,
    // notes whether a modal widget is active and closes it.
    QTimer::singleShot(0, main_, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        wasModal = dialog != nullptr;
        if (dialog)
            dialog->close();
    });
    main_->FindButton->click();
    QVERIFY(wasModal);
    // After the dialog closes, focus is back on the grid.
    QCOMPARE(main_->focusWidget(), main_->TestsDBGridEh);
}

void TestMainFormList::screenshots()
{
    // The coloured rows as painted: the refusal row must come out yellow.
    setFilter(false, QDate(2024, 2, 24), QDate(2024, 3, 1), QStringLiteral("Все"));
    main_->resize(760, 520);
    main_->session().list().setRecNo(1);
    QCoreApplication::processEvents();
    // grab() paints the grid and its header into an image, so the cell has to be mapped from
    // viewport coordinates to grid coordinates.
    const QImage grid = main_->TestsDBGridEh->grab().toImage();
    const int refusal = int(listed().indexOf(QStringLiteral("12'3-A391/5")));
    const QRect cell = main_->TestsDBGridEh->visualRect(main_->TestsDBGridEh->model()->index(refusal, 4));
    // A point 3 px in from the cell's bottom-right corner avoids the grid lines and the text.
    const QPoint inCell = main_->TestsDBGridEh->viewport()->mapTo(main_->TestsDBGridEh, cell.bottomRight() - QPoint(3, 3));
    QCOMPARE(grid.pixelColor(inCell), QColor(255, 255, 0));

    // Screenshots are saved only when this environment variable names a folder. The pixel check
    // above always runs.
    const QString folder = qEnvironmentVariable("PROMILOG_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        main_->TestsDBGridEh->setRowSelected(6, true);
        QVERIFY(main_->grab().save(QDir(folder).filePath(QStringLiteral("main-window-rows.png"))));
        main_->InputNumberForm->show();
        QVERIFY(main_->InputNumberForm->grab().save(QDir(folder).filePath(QStringLiteral("number-dialog.png"))));
        main_->InputNumberForm->hide();
        // A fixture with no rows gives the screenshot of an empty window.
        MainFormFixture empty;
        QVERIFY(empty.show());
        QVERIFY(empty.window().grab().save(QDir(folder).filePath(QStringLiteral("main-window-empty.png"))));
        empty.window().close();
    }
}

PROMILOG_TEST_MAIN(TestMainFormList)
#include "tst_mainform_list.moc"

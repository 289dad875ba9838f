/*
 * Checks the main window's frame by building a MainFormFixture, optionally seeded with test rows,
 * and showing it, which runs the window's activation. Each test then inspects widgets, the
 * statement of the session's list query and the stored settings. A testsupport::MessageRecorder
 * captures every message box the window raises, and answers the ones that ask a question, so no
 * dialog blocks the run. Tests ending in _data supply rows for the QFETCH calls in their partner
 * test. The openedUrl slot and openedUrls_ stand in for the desktop's URL opener.
 */
#include "MainFormFixture.h"
#include "TestSupport.h"

#include "app/DatePicker.h"
#include "app/Guarded.h"
#include "app/StatusPanels.h"
#include "database/DatabaseError.h"
#include "database/ListQuery.h"
#include "grid/GridColumns.h"
#include "grid/TestGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <stdexcept>

// The main window's frame: layout, the activation sequence, closing, stored
// settings, the link label and the standard error box.
class TestMainFormFrame : public QObject {
    Q_OBJECT
public slots:
    // QDesktopServices calls this handler by name through the meta-object system, so it must stay
    // a slot. It records each file URL the link label would have opened.
    void openedUrl(const QUrl &url) { openedUrls_.append(url); }

private slots:
    void layoutAndCaptions();
    void activationPreparesTheWindow();
    void activationRunsOnlyOnce();
    void missingDatabaseIsReportedAndNotCreated();
    void restoresStoredPosition_data();
    void restoresStoredPosition();
    void confirmedCloseStoresSettings();
    void refusedCloseKeepsEverything();
    void columnWidthSurvivesRestartButSortMarkerDoesNot();
    void unwritableSettingsAreNotReported();
    void resizeKeepsCloseButtonAndLinkAtTheBottom();
    void linkLabelHoverAndClick();
    void escapingErrorsShowTheStandardBox_data();
    void escapingErrorsShowTheStandardBox();

private:
    // Filled only by openedUrl. It is cleared just before the click, so the comparison sees that
    // one click and nothing else.
    QList<QUrl> openedUrls_;
};

namespace {
// Two rows from two instruments, with serial numbers 1 and 2. Both fall inside the default date
// range, so activation lists 2 records and the instrument list holds the all-instruments item plus
// 2 numbers.
const QList<TestRow> someTests = {
    dbfixture::row("100-A391", 1, dbfixture::at(2024, 2, 27), 0),
    dbfixture::row("200-A391", 2, dbfixture::at(2024, 2, 28), 1),
};

// Returns a null QString when the file cannot be opened, so a contains() check on it fails and
// prints empty text rather than crashing.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

// The window is built but never shown, so only its constructed layout and initial state are
// checked here, before activation.
void TestMainFormFrame::layoutAndCaptions()
{
    MainFormFixture fixture;
    TMainForm &main = fixture.window();
    QCOMPARE(main.windowTitle(), QStringLiteral("Промилог 1.05"));
    // On failure, the message shows the actual minimum size as WIDTHxHEIGHT.
    QVERIFY2(main.minimumWidth() >= 640 && main.minimumHeight() >= 480,
             qPrintable(QStringLiteral("%1x%2").arg(main.minimumWidth()).arg(main.minimumHeight())));
    QCOMPARE(main.RightPanel->width(), 130);
    QCOMPARE(main.DataBaseGroupBox->title(), QStringLiteral("База данных"));
    QCOMPARE(main.DataBaseGroupBox->geometry(), QRect(0, 0, 130, 176));
    // Each button is listed with its caption and its design rectangle. beyondDesign returns an
    // empty string when the geometry passes, and otherwise text that is printed after the caption.
    const QList<std::tuple<QPushButton *, QString, QRect>> buttons = {
        {main.LoadBitBtn, "Загрузить", {22, 23, 85, 25}},
        {main.PrintBitBtn, "Печать", {22, 52, 85, 25}},
        {main.ExportBitBtn, "Экспорт", {22, 104, 85, 25}},
        {main.ImportBitBtn, "Импорт", {22, 136, 85, 25}},
        {main.FindButton, "Поиск", {387, 26, 82, 25}},
    };
    for (const auto &[button, caption, geometry] : buttons) {
        QCOMPARE(button->text(), caption);
        const QString beyond = testsupport::beyondDesign(button->geometry(), geometry);
        QVERIFY2(beyond.isEmpty(), qPrintable(caption + QLatin1Char(' ') + beyond));
    }
    QCOMPARE(main.CloseBitBtn->text(), QStringLiteral("Выход"));
    QCOMPARE(main.FilterGroupBox->title(), QStringLiteral("Фильтр:"));
    QVERIFY(main.FilterGroupBox->height() >= 58);
    const QList<std::pair<QGroupBox *, QRect>> groups = {
        {main.DeviceGroupBox, {4, 12, 129, 44}},
        {main.DateGroupBox, {133, 12, 245, 44}},
    };
    for (const auto &[group, design] : groups) {
        const QString beyond = testsupport::beyondDesign(group->geometry(), design);
        QVERIFY2(beyond.isEmpty(), qPrintable(group->objectName() + QLatin1Char(' ') + beyond));
    }
    // The filter row must read left to right without overlap: instrument group, then date group,
    // then the find button.
    QVERIFY(main.DeviceGroupBox->geometry().right() < main.DateGroupBox->geometry().left());
    QVERIFY(main.DateGroupBox->geometry().right() < main.FindButton->geometry().left());
    QCOMPARE(main.NumberSpeedButton->toolTip(), QStringLiteral("Ввести номер"));
    QCOMPARE(main.FromLabel->text(), QStringLiteral("От:"));
    QCOMPARE(main.ToLabel->text(), QStringLiteral("до:"));
    QVERIFY(main.FilterSpeedButton->isCheckable());
    QCOMPARE(main.DeviceComboBox->count(), 1);
    QCOMPARE(main.DeviceComboBox->itemText(0), QStringLiteral("Все"));
    QVERIFY(!main.DeviceComboBox->isEditable());
    QVERIFY(main.InfoStatusBar->height() >= 19);
    // Neither flag is set until activation or a report load happens.
    QVERIFY(!main.IsLoading);
    QVERIFY(!main.ReportLoaded);
}

// Activation (show) must set the default dates, turn the date filter on, open the list and fill
// the instrument list, all without raising a message.
void TestMainFormFrame::activationPreparesTheWindow()
{
    MainFormFixture fixture(someTests);
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    QVERIFY(recorder.messages().isEmpty());
    // With today taken as 1 March 2024, the lower picker is six days back and the upper one is
    // today.
    QCOMPARE(main.DateTimePicker1->date(), QDate(2024, 2, 24));
    QCOMPARE(main.DateTimePicker2->date(), QDate(2024, 3, 1));
    QVERIFY(main.FilterSpeedButton->isChecked());
    // The upper bound in the statement is the day after the second picker (03/02 for 1 March), so
    // rows up to midnight after the last day are included. Dates are written month/day/year
    // between # signs.
    QCOMPARE(main.session().list().statement(),
             QStringLiteral("Select * FROM Tests where (SerialNo<>0) AND ( (Tests.DateTime>=#02/24/2024#) AND "
                            "(Tests.DateTime<=#03/02/2024#) )\n\rORDER BY DeviceID,SerialNo"));
    QVERIFY(main.session().list().isOpen());
    QCOMPARE(main.session().list().recordCount(), 2);
    QCOMPARE(main.DeviceComboBox->currentIndex(), 0);
    QCOMPARE(main.DeviceComboBox->count(), 3);
    // No template beside the program: printing stays off.
    QVERIFY(!main.ReportLoaded);
    QVERIFY(!main.PrintBitBtn->isEnabled());
}

// Activation must not run again when the window regains focus after dialogs or another window.
// Otherwise it would reset the position and the filter the operator changed.
void TestMainFormFrame::activationRunsOnlyOnce()
{
    MainFormFixture fixture(someTests);
    {
        // The settings object is destroyed at the end of this block, which writes the values out
        // before show() reads them.
        const auto settings = fixture.settings();
        settings->setValue(QStringLiteral("Position/Top"), QStringLiteral("150"));
        settings->setValue(QStringLiteral("Position/Left"), QStringLiteral("170"));
    }
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    // Left becomes x and Top becomes y.
    QCOMPARE(main.pos(), QPoint(170, 150));

    // The operator moves the window and changes the filter.
    main.move(40, 50);
    main.DateTimePicker1->setDate(QDate(2024, 1, 1));
    // Clicking turns the date filter off, so the new statement has no DateTime condition. It is
    // kept for the final comparison.
    main.FilterSpeedButton->click();
    const QString statement = main.session().list().statement();
    QVERIFY(!statement.contains(QStringLiteral("DateTime")));

    // A modal dialog, a message box and another window come and go.
    QDialog dialog(&main);
    // Each timer closes its modal dialog after 50 ms, so exec() returns and the window is
    // activated again.
    QTimer::singleShot(50, &dialog, &QDialog::accept);
    dialog.exec();
    QFileDialog files(&main);
    // A Qt-drawn dialog is used so the timer's reject reaches it.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QTimer::singleShot(50, &files, &QDialog::reject);
    files.exec();
    QMessageBox box(QMessageBox::Information, QStringLiteral("x"), QStringLiteral("y"), QMessageBox::Ok, &main);
    QTimer::singleShot(50, &box, &QDialog::accept);
    box.exec();
    QWidget other;
    other.show();
    other.activateWindow();
    // Focus moves to another top-level window and then back, the most direct path to a second
    // activation event.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Any queued activation handling runs before the checks below.
    QCoreApplication::processEvents();

    // Position, dates, filter state and statement must all be exactly as the operator left them.
    QCOMPARE(main.pos(), QPoint(40, 50));
    QCOMPARE(main.DateTimePicker1->date(), QDate(2024, 1, 1));
    QVERIFY(!main.FilterSpeedButton->isChecked());
    QCOMPARE(main.session().list().statement(), statement);
    QVERIFY(recorder.messages().isEmpty());
}

// The false argument leaves the fixture without a database file. Activation must report this once
// and must not create the file.
void TestMainFormFrame::missingDatabaseIsReportedAndNotCreated()
{
    MainFormFixture fixture({}, false);
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    // Exactly one error box, with the standard caption, an error icon and only an OK button.
    QCOMPARE(recorder.messages().size(), 1);
    const messages::Message shown = recorder.messages().first();
    QCOMPARE(shown.caption, QStringLiteral("Промилог"));
    QCOMPARE(shown.icon, messages::Icon::Error);
    QCOMPARE(shown.buttons, messages::Buttons::Ok);
    QVERIFY(!shown.text.isEmpty());
    // Error texts shown by the window end with a full stop.
    QVERIFY(shown.text.endsWith(QLatin1Char('.')));
    QVERIFY(!QFile::exists(fixture.databasePath()));
    QVERIFY(!main.session().list().isOpen());
    // A failed open must not leave the list's controls disabled.
    QVERIFY(!main.session().list().controlsDisabled());
    QCOMPARE(main.TestsDBGridEh->model()->rowCount(), 0);

    // The same filter does not retry; a changed one does, and fails the same
    // way without taking the program down.
    main.ApplyFilter();
    // ApplyFilter with the unchanged statement does not try to open again, so no second message
    // appears.
    QCOMPARE(recorder.messages().size(), 1);
    main.FilterSpeedButton->click();
    // Toggling the date filter changes the statement, which forces a new attempt and a second
    // identical error box.
    QCOMPARE(recorder.messages().size(), 2);
    QCOMPARE(recorder.messages().last().text, shown.text);
    QVERIFY(main.isVisible());
    QVERIFY(!QFile::exists(fixture.databasePath()));
}

void TestMainFormFrame::restoresStoredPosition_data()
{
    QTest::addColumn<QStringList>("stored");  // Top, Left, Width, Height; empty: not stored
    QTest::addColumn<QRect>("expected");      // -1: the value the window had
    QTest::newRow("all numbers") << QStringList{"100", "120", "700", "550"} << QRect(120, 100, 700, 550);
    // Sizes below the window minimum are raised to 640x480 while the position is still applied.
    QTest::newRow("below the minimum size") << QStringList{"100", "120", "300", "200"} << QRect(120, 100, 640, 480);
    // Each item is parsed on its own. Top "abc" and Width "7x0" are not numbers and keep the
    // window's own values, while Left 60 and Height 500 apply, giving QRect(60, -1, -1, 500).
    QTest::newRow("not numbers keep their own item only")
        << QStringList{"abc", "60", "7x0", "500"} << QRect(60, -1, -1, 500);
    QTest::newRow("missing") << QStringList{"", "", "", ""} << QRect(-1, -1, -1, -1);
}

// Writes the stored items into the fixture's settings, shows the window and compares each
// coordinate with the expected value, or with the pre-show value where the expected value is -1.
void TestMainFormFrame::restoresStoredPosition()
{
    QFETCH(QStringList, stored);
    QFETCH(QRect, expected);
    MainFormFixture fixture(someTests);
    {
        const auto settings = fixture.settings();
        const QStringList keys = {"Top", "Left", "Width", "Height"};
        for (int i = 0; i < 4; ++i) {
            // An empty item leaves its key absent, not present with an empty value.
            if (!stored.at(i).isEmpty())
                settings->setValue(QStringLiteral("Position/") + keys.at(i), stored.at(i));
        }
    }
    // The geometry is captured before show() so that items left unapplied can be compared with it.
    const QRect before(fixture.window().pos(), fixture.window().size());
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    const TMainForm &main = fixture.window();
    // The stored Left gives x and Top gives y, which is why QRect's x is the second stored item.
    QCOMPARE(main.x(), expected.x() == -1 ? before.x() : expected.x());
    QCOMPARE(main.y(), expected.y() == -1 ? before.y() : expected.y());
    QCOMPARE(main.width(), expected.width() == -1 ? before.width() : expected.width());
    QCOMPARE(main.height(), expected.height() == -1 ? before.height() : expected.height());
}

// The recorder answers the close confirmation, so closing proceeds. Position, size and grid column
// widths must then be written to the settings file.
void TestMainFormFrame::confirmedCloseStoresSettings()
{
    MainFormFixture fixture(someTests);
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    main.move(33, 44);
    main.resize(777, 555);
    // Nothing is written before the window closes.
    QVERIFY(!QFile::exists(fixture.settingsPath()));

    main.CloseBitBtn->click();

    QVERIFY(!main.isVisible());
    QVERIFY(!main.session().list().isOpen());
    // The only message is the exit confirmation.
    QCOMPARE(recorder.messages().size(), 1);
    const QString ini = fileText(fixture.settingsPath());
    // The raw INI text is checked, so the values must be written as plain numbers under these
    // keys.
    for (const char *line : {"Top=44", "Left=33", "Width=777", "Height=555"})
        QVERIFY2(ini.contains(QLatin1String(line)), qPrintable(ini));
    const auto settings = fixture.settings();
    QCOMPARE(settings->value(QStringLiteral("Position/Top")).toString(), QStringLiteral("44"));
    // Grid column widths are stored per column under the grid's object name. DeviceID keeps its
    // width of 75, which the test never changes.
    QCOMPARE(settings->value(QStringLiteral("TestsDBGridEh/DeviceID/Width")).toString(), QStringLiteral("75"));
}

// With the answer No queued, close() returns false and nothing changes: the window stays, the list
// stays open and no settings file appears.
void TestMainFormFrame::refusedCloseKeepsEverything()
{
    MainFormFixture fixture(someTests);
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    recorder.queueAnswer(messages::Answer::No);

    // Closing asks exactly one question, checked below by its text, caption, icon and Yes/No
    // buttons.
    QVERIFY(!main.close());

    QCOMPARE(recorder.messages().size(), 1);
    const messages::Message question = recorder.messages().first();
    QCOMPARE(question.text, QStringLiteral("Выйти из программы?"));
    QCOMPARE(question.caption, QStringLiteral("Выход"));
    QCOMPARE(question.icon, messages::Icon::Question);
    QCOMPARE(question.buttons, messages::Buttons::YesNo);
    QVERIFY(main.isVisible());
    QVERIFY(main.session().list().isOpen());
    QVERIFY(!QFile::exists(fixture.settingsPath()));
}

// After a close and a fresh window, the column width and column order come back from the settings
// but title sorting does not.
void TestMainFormFrame::columnWidthSurvivesRestartButSortMarkerDoesNot()
{
    MainFormFixture fixture(someTests);
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    // Width, order and sorting are each changed on a different column, so each is checked
    // independently.
    fixture.window().TestsDBGridEh->setColumnWidth(gridcolumns::TestMode, 150);
    fixture.window().TestsDBGridEh->horizontalHeader()->moveSection(gridcolumns::DateTime, 0);
    fixture.window().TestsDBGridEh->sortByTitle(gridcolumns::SerialNo);
    QVERIFY(fixture.window().close());
    // Resetting the fixture's form drops the first window, so the next show() builds a new one
    // that can only take the layout from the stored settings.
    fixture.form.reset();

    QVERIFY(fixture.show());
    const TestGrid *grid = fixture.window().TestsDBGridEh;
    QCOMPARE(grid->columnWidth(gridcolumns::TestMode), 150);
    QCOMPARE(grid->horizontalHeader()->visualIndex(gridcolumns::DateTime), 0);
    // No sort column is restored, and the statement is back to the default ORDER BY.
    QCOMPARE(grid->sortColumn(), -1);
    QVERIFY(fixture.window().session().list().statement().endsWith(QStringLiteral("ORDER BY DeviceID,SerialNo")));
}

void TestMainFormFrame::unwritableSettingsAreNotReported()
{
    MainFormFixture fixture(someTests);
    // A settings file whose folder is a plain file can be neither read nor
    // written.
    QFile blocker(fixture.dir.filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The window is built by hand so its settings factory can point at the blocked path.
    workplace::Session session(fixture.databasePath());
    MainFormOptions options;
    const QString ini = blocker.fileName() + QStringLiteral("/Promilog.ini");
    // Every call returns a new QSettings on a path under a plain file, so reads find nothing and
    // writes cannot succeed.
    options.settings = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
    testsupport::MessageRecorder recorder;
    TMainForm main(session, options);
    main.show();
    // Waits up to 10 s for activation to complete before closing.
    QVERIFY(QTest::qWaitFor([&] { return main.activationDone(); }, 10000));
    QVERIFY(main.close());
    // Only the exit confirmation is shown. The failed read and the failed write raise nothing.
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages().first().text, QStringLiteral("Выйти из программы?"));
    QVERIFY(!QFile::exists(ini));
}

// The Close button and the link label keep fixed distances from the bottom edge at each window
// size.
void TestMainFormFrame::resizeKeepsCloseButtonAndLinkAtTheBottom()
{
    MainFormFixture fixture(someTests);
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    for (const QSize size : {QSize(800, 600), QSize(640, 480), QSize(1000, 900)}) {
        main.resize(size);
        // QTRY_COMPARE waits because layouts apply after the resize event is processed.
        QTRY_COMPARE(main.RightPanel->height(), size.height());
        // The button is 25 px high and sits 25 px above the bottom. For a height of 600 that gives
        // y = 550.
        QCOMPARE(main.CloseBitBtn->y(), size.height() - 25 - 25);
        QCOMPARE(main.CloseBitBtn->x(), 16);
        // The label's bottom sits 100 px above the window's bottom. For a height of 600 and a
        // label 20 px high, y would be 480.
        QCOMPARE(main.URLLabel->y(), size.height() - main.URLLabel->height() - 100);
        QCOMPARE(main.URLLabel->x(), 16);
    }
}

// Checks the label's resting look, its hover look on enter and leave, and that a click opens the
// page URL.
void TestMainFormFrame::linkLabelHoverAndClick()
{
    MainFormFixture fixture(someTests);
    TMainForm &main = fixture.window();
    QLabel *label = main.URLLabel;
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QVERIFY(!label->font().underline());
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);

    // The event is sent directly, so the hover handling runs without moving the real mouse.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(label, &enter);
    QVERIFY(label->font().underline());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(label, &leave);
    QVERIFY(!label->font().underline());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::blue));

    // Routes file: URLs to openedUrl, so the click opens nothing on the machine.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openedUrl");
    openedUrls_.clear();
    main.show();
    QTest::mouseClick(label, Qt::LeftButton);
    // The handler is removed before any check can fail, so a failure does not leave it registered
    // for later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The click passes exactly one URL, the one makerPage() returns, and it must be a local file
    // that exists.
    QCOMPARE(openedUrls_, QList<QUrl>{TMainForm::makerPage()});
    // The link opens the user guide shipped with the program.
    QVERIFY2(QFileInfo::exists(TMainForm::makerPage().toLocalFile()), qPrintable(TMainForm::makerPage().toString()));
}

void TestMainFormFrame::escapingErrorsShowTheStandardBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    // The database error's text gets a full stop appended.
    QTest::newRow("database error gets its full stop") << 0 << QStringLiteral("База данных не открыта.");
    // A message already ending in a full stop is not given a second one.
    QTest::newRow("message already ending in a full stop") << 1 << QStringLiteral("Ошибка.");
    // An exception that is not a standard exception gives an empty text.
    QTest::newRow("unknown error shows an empty message") << 2 << QString();
}

// Each data row throws a different kind of exception inside runGuarded. It must return false and
// show one error box with the expected text.
void TestMainFormFrame::escapingErrorsShowTheStandardBox()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    testsupport::MessageRecorder recorder;
    // A null parent is passed, so the box has no owner window.
    const bool succeeded = runGuarded(nullptr, [kind] {
        if (kind == 0)
            throw DatabaseError(DatabaseError::Kind::NotOpen);
        if (kind == 1)
            throw std::runtime_error("Ошибка.");
        throw 42;
    });
    QVERIFY(!succeeded);
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages().first().text, expected);
    QCOMPARE(recorder.messages().first().caption, QStringLiteral("Промилог"));
    QCOMPARE(recorder.messages().first().icon, messages::Icon::Error);
    // A callable that does not throw returns true and shows nothing, so the count stays at 1.
    QVERIFY(runGuarded(nullptr, [] {}));
    QCOMPARE(recorder.messages().size(), 1);
}

PROMILOG_TEST_MAIN(TestMainFormFrame)
#include "tst_mainform_frame.moc"

/*
 * Drives the load window from the main window, with simulator processes that serve tests on their
 * own serial ports. Each test gets a private ports folder, a main window seeded with one row of
 * another device, and a message recorder. Pressing the main window's load button opens the load
 * window modally and returns only once it closes. So whenShown queues the in-window steps before
 * that press, and stopAt presses Stop or Esc once a chosen test count is shown. Results are read
 * from the recorded messages, the window's controls and storedNumbers, which lists the serials
 * stored for device 777-A391.
 */
#include "MainFormFixture.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"

#include "database/Database.h"
#include "database/ListQuery.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QMenu>
#include <QToolButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

using testsupport::PrivatePortsFolder;
using testsupport::SimulatorProcess;
using testsupport::range;

namespace {

// Simulators started with "--serial 777" report this device ID, and the tests expect it in the
// window, the device combo and the Tests table.
const QString Device = QStringLiteral("777-A391");

// Gives the three-line summary shown after a load, with lines joined by \r; a repeat download of
// 25 held tests that are already stored gives summary(25, 25, 0).
QString summary(int available, int loaded, int added)
{
    return QStringLiteral("Всего записей:     %1\rЗагружено записей: %2\rИз них новых:      %3")
        .arg(available)
        .arg(loaded)
        .arg(added);
}

// Runs `action` inside the load window's modal loop once it is shown.
void whenShown(TLoadForm *form, std::function<void()> action)
{
    // The timer is parented to the form, and it polls every 5 ms because the form is only visible
    // once the modal loop, entered by the caller's later click, has started.
    auto *timer = new QTimer(form);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, form, [form, timer, action] {
        // Ticks that come before the form is shown do nothing and leave the timer running.
        if (!form->isVisible())
            return;
        // The timer is stopped before the action runs, because actions click buttons that spin the
        // event loop and would otherwise let the timer fire again.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// Presses Stop (or Esc) as soon as the counter shows the k-th test.
void stopAt(TLoadForm *form, int k, bool withEscape = false)
{
    auto *timer = new QTimer(form);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, form, [form, timer, k, withEscape] {
        // The counter must equal k while Busy is set, so the idle "0" or a count left after a
        // finished download never triggers the stop.
        if (form->RecordsCountStaticText->text() != QString::number(k) || !form->Busy)
            return;
        timer->stop();
        timer->deleteLater();
        if (withEscape)
            QTest::keyClick(form, Qt::Key_Escape);
        else
            form->LoadBitBtn->click();
    });
    timer->start();
}

QString screenshotDir()
{
    return qEnvironmentVariable("PROMILOG_SCREENSHOT_DIR");
}

void saveScreenshot(QWidget *widget, const QString &name)
{
    // Screenshots are written only when the directory variable is set; otherwise nothing is saved.
    if (!screenshotDir().isEmpty())
        widget->grab().save(QDir(screenshotDir()).filePath(name));
}

} // namespace

class TestLoadWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The ports folder is made first and reset last in cleanup, so it outlives the window that
        // lists the ports.
        ports_ = std::make_unique<PrivatePortsFolder>();
        fixture_ = std::make_unique<MainFormFixture>(
            QList<TestRow>{dbfixture::row(QStringLiteral("5-A391"), 1, dbfixture::at(2024, 2, 28))});
        recorder_ = std::make_unique<testsupport::MessageRecorder>();
        QVERIFY(fixture_->show());
        main_ = &fixture_->window();
        // The load form belongs to the main window and is reused each time the main load button
        // opens it.
        load_ = main_->LoadForm;
    }
    void cleanup()
    {
        fixture_.reset();
        recorder_.reset();
        ports_.reset();
    }

    void layoutAndCaptions_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // Each row holds a control's design rectangle in the form's coordinates and its expected
        // starting text.
        QTest::newRow("IDLabel") << "IDLabel" << QRect(5, 8, 60, 13) << "Зав. номер:";
        QTest::newRow("IDStaticText") << "IDStaticText" << QRect(82, 4, 60, 17) << "---";
        QTest::newRow("RecordsCountLabel") << "RecordsCountLabel" << QRect(5, 31, 58, 13) << "Загружено:";
        QTest::newRow("RecordsCountStaticText") << "RecordsCountStaticText" << QRect(82, 28, 60, 17) << "0";
        QTest::newRow("ComPortLabel") << "ComPortLabel" << QRect(177, 8, 28, 13) << "Порт:";
        QTest::newRow("LoadingCountLabel") << "LoadingCountLabel" << QRect(175, 31, 30, 13) << "Загр.:";
        QTest::newRow("LoadingCountEdit") << "LoadingCountEdit" << QRect(218, 26, 63, 21) << "3000";
        QTest::newRow("ComPortComboBox") << "ComPortComboBox" << QRect(218, 2, 63, 21) << "";
        QTest::newRow("LoadProgressBar") << "LoadProgressBar" << QRect(3, 53, 278, 17) << "";
        QTest::newRow("LoadBitBtn") << "LoadBitBtn" << QRect(100, 75, 97, 30) << "Загрузить";
    }
    void layoutAndCaptions()
    {
        QFETCH(QString, control);
        const QHash<QString, QWidget *> controls{
            {"IDLabel", load_->IDLabel}, {"IDStaticText", load_->IDStaticText},
            {"RecordsCountLabel", load_->RecordsCountLabel}, {"RecordsCountStaticText", load_->RecordsCountStaticText},
            {"ComPortLabel", load_->ComPortLabel}, {"LoadingCountLabel", load_->LoadingCountLabel},
            {"LoadingCountEdit", load_->LoadingCountEdit}, {"ComPortComboBox", load_->ComPortComboBox},
            {"LoadProgressBar", load_->LoadProgressBar}, {"LoadBitBtn", load_->LoadBitBtn}};
        QWidget *widget = controls.value(control);
        QVERIFY(widget);
        QFETCH(QRect, geometry);
        // beyondDesign returns the failure text when the actual geometry strays from the design
        // rectangle, and an empty string when it matches.
        const QString beyond = testsupport::beyondDesign(widget->geometry(), geometry);
        QVERIFY2(beyond.isEmpty(), qPrintable(beyond));
        QVERIFY(load_->rect().contains(widget->geometry()));
        // The control must not overlap any of the nine other controls in the table.
        for (QWidget *other : controls)
            QVERIFY2(other == widget || !other->geometry().intersects(widget->geometry()),
                     qPrintable(other->objectName()));
        QString text;
        // The combo box and the progress bar match no branch, so their text stays empty, as their
        // rows expect.
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            text = edit->text();
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            text = button->text();
        QTEST(text, "text");
        // The form must be at least 289 by 113, the size that the design rectangles fill.
        QVERIFY2(load_->width() >= 289 && load_->height() >= 113,
                 qPrintable(QStringLiteral("%1x%2").arg(load_->width()).arg(load_->height())));
        // Four characters are enough for counts such as the default 3000.
        QCOMPARE(load_->LoadingCountEdit->maxLength(), 4);
        QCOMPARE(load_->LoadProgressBar->value(), 0);
        QCOMPARE(load_->windowTitle(), QStringLiteral("Загрузка данных"));
    }

    void fullDownloadThenNothingNew()
    {
        // 25 tests on one device, with no delay set.
        SimulatorProcess sim({"--generate", "25", "--serial", "777"});
        QVERIFY(sim.started());
        bool sawMidDownload = false;
        // Runs inside the modal loop: it checks the idle window, then starts a watcher and presses
        // Load.
        const auto press = [&] {
            QCOMPARE(load_->windowTitle(), QStringLiteral("Загрузка данных Ostrel"));
            QCOMPARE(load_->ComPortComboBox->currentText(), QFileInfo(sim.port()).fileName());
            QCOMPARE(load_->LoadingCountEdit->text(), QStringLiteral("3000"));
            QVERIFY(main_->IsLoading);
            saveScreenshot(load_, QStringLiteral("load-idle.png"));
            auto *watch = new QTimer(load_);
            watch->setInterval(2);
            QObject::connect(watch, &QTimer::timeout, load_, [&, watch] {
                // At test 12 of 25 the watcher checks the busy state once, guarded by
                // sawMidDownload: Load has become Stop, the port and count inputs are disabled,
                // and both the count edit and the progress maximum show the device's 25.
                if (load_->RecordsCountStaticText->text() == QLatin1String("12") && !sawMidDownload) {
                    sawMidDownload = true;
                    QCOMPARE(load_->IDStaticText->text(), Device);
                    QCOMPARE(load_->LoadBitBtn->text(), QStringLiteral("Остановить"));
                    QVERIFY(load_->LoadBitBtn->isEnabled());
                    QVERIFY(!load_->ComPortComboBox->isEnabled());
                    QVERIFY(!load_->LoadingCountEdit->isEnabled());
                    QCOMPARE(load_->LoadingCountEdit->text(), QStringLiteral("25"));
                    QCOMPARE(load_->LoadProgressBar->maximum(), 25);
                    saveScreenshot(load_, QStringLiteral("load-downloading.png"));
                    watch->stop();
                }
            });
            watch->start();
            QTest::mouseClick(load_->LoadBitBtn, Qt::LeftButton);
        };
        whenShown(load_, press);
        // This click returns only once the load window has closed, so every check after it sees
        // the finished download.
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        QVERIFY(sawMidDownload);
        // A complete download closes the window as Accepted, with a single summary message.
        QCOMPARE(load_->result(), int(QDialog::Accepted));
        QCOMPARE(recorder_->messages().size(), 1);
        const messages::Message shown = recorder_->messages().first();
        QCOMPARE(shown.text, summary(25, 25, 25));
        QCOMPARE(shown.caption, QStringLiteral("Загрузка данных"));
        QCOMPARE(shown.icon, messages::Icon::None);
        QCOMPARE(shown.buttons, messages::Buttons::Ok);
        QCOMPARE(main_->DeviceComboBox->currentText(), Device);
        QVERIFY(!main_->IsLoading);
        QVERIFY(!main_->session().list().controlsDisabled());
        QCOMPARE(storedNumbers(), range(1, 25));
        // After the download the count edit shows 3000 again, not the 25 it displayed while busy.
        QCOMPARE(load_->LoadingCountEdit->text(), QStringLiteral("3000"));

        // Serial 1 is read back from the Tests table to show that the measured value was stored,
        // not just the serial number.
        const auto rows = main_->session().scratch().open(
            QStringLiteral("SELECT DeviceID, SerialNo, AlcoholContent, ResultCode, TestMode FROM Tests "
                           "WHERE DeviceID='777-A391' AND SerialNo=1"));
        QCOMPARE(rows.size(), 1);
        QVERIFY(!rows.first().value(QStringLiteral("AlcoholContent")).toString().isEmpty());

        recorder_->clear();
        // A second run against the same simulator reads all 25 again, adds none, and leaves the
        // stored serials unchanged.
        whenShown(load_, [&] { QTest::mouseClick(load_->LoadBitBtn, Qt::LeftButton); });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        QCOMPARE(recorder_->messages().size(), 1);
        QCOMPARE(recorder_->messages().first().text, summary(25, 25, 0));
        QCOMPARE(storedNumbers(), range(1, 25));
    }

    void stopAfterSomeTests_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stored");
        // The row's answer goes to the question asked after a stop: Yes stores the 4 tests already
        // read, No stores none.
        QTest::newRow("Yes stores what was read") << int(messages::Answer::Yes) << 4;
        QTest::newRow("No stores nothing") << int(messages::Answer::No) << 0;
    }
    void stopAfterSomeTests()
    {
        QFETCH(int, answer);
        QFETCH(int, stored);
        // A 40 ms delay per test leaves stopAt time to catch count 4 before the 30 tests end.
        SimulatorProcess sim({"--generate", "30", "--serial", "777", "--delay", "40"});
        // The recorder returns this answer to the next question that is shown.
        recorder_->queueAnswer(messages::Answer(answer));
        bool stayedOpen = false;
        whenShown(load_, [&] {
            stopAt(load_, 4);
            // The click returns once the stopped download has been handled, so the checks that
            // follow see the idle window.
            QTest::mouseClick(load_->LoadBitBtn, Qt::LeftButton);
            // Whether the window stayed open depends on the answer: Yes leads to a summary and a
            // close, No leaves it open.
            stayedOpen = load_->isVisible();
            QVERIFY(!load_->Busy);
            QCOMPARE(load_->LoadBitBtn->text(), QStringLiteral("Загрузить"));
            QVERIFY(load_->ComPortComboBox->isEnabled());
            // Closed by hand after No, so that the main button's click can return.
            if (load_->isVisible())
                load_->close();
        });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        // After Yes a summary follows the question, so only the first message is known to be the
        // question.
        QVERIFY(recorder_->messages().size() >= 1);
        const messages::Message question = recorder_->messages().first();
        QCOMPARE(question.text, QStringLiteral("Загружены не все данные!\rДобавить загруженные результаты?"));
        QCOMPARE(question.caption, QStringLiteral("Ostrel!"));
        QCOMPARE(question.icon, messages::Icon::Question);
        QCOMPARE(question.buttons, messages::Buttons::YesNo);
        QCOMPARE(storedNumbers(), range(1, stored));
        if (stored > 0) {
            QVERIFY(!stayedOpen);
            // The device still holds 30 tests, while 4 were loaded and all 4 were new.
            QCOMPARE(recorder_->messages().last().text, summary(30, stored, stored));
        } else {
            QVERIFY(stayedOpen);
            QCOMPARE(recorder_->messages().size(), 1);
        }
    }

    void escapeStartsAndStops()
    {
        SimulatorProcess sim({"--generate", "30", "--serial", "777", "--delay", "40"});
        recorder_->queueAnswer(messages::Answer::No);
        whenShown(load_, [&] {
            stopAt(load_, 3, true);
            // Escape on the idle window starts the download, and the Escape armed by stopAt at
            // test 3 stops it.
            QTest::keyClick(load_, Qt::Key_Escape);
            load_->close();
        });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        QCOMPARE(recorder_->messages().size(), 1);
        QVERIFY(recorder_->messages().first().text.startsWith(QStringLiteral("Загружены не все данные!")));
        // After No the window is closed by hand, so it ends Rejected.
        QCOMPARE(load_->result(), int(QDialog::Rejected));
    }

    // Closing during a download lets it finish; its result decides.
    void closingDuringDownload()
    {
        // 12 tests at 20 ms each leave time to try closing at test 3.
        SimulatorProcess sim({"--generate", "12", "--serial", "777", "--delay", "20"});
        whenShown(load_, [&] {
            auto *watch = new QTimer(load_);
            watch->setInterval(1);
            QObject::connect(watch, &QTimer::timeout, load_, [&, watch] {
                if (load_->RecordsCountStaticText->text() == QLatin1String("3")) {
                    watch->stop();
                    load_->close();
                    // The close is refused while the download runs, and the window closes itself
                    // as Accepted once all 12 are in.
                    QVERIFY(load_->isVisible());
                }
            });
            watch->start();
            QTest::mouseClick(load_->LoadBitBtn, Qt::LeftButton);
        });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        QCOMPARE(load_->result(), int(QDialog::Accepted));
        QCOMPARE(recorder_->messages().size(), 1);
        QCOMPARE(recorder_->messages().first().text, summary(12, 12, 12));
        QCOMPARE(storedNumbers(), range(1, 12));
    }

    void connectionFailures_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("deviceShown");
        // The reason follows the message on a second line; %1 is the port.
        const QString silent =
            QStringLiteral("\nПрибор не отвечает на порту %1: проверьте, что он включён и подключён к этому порту.");
        // Each row makes the simulator fail at a later exchange; the device ID is shown only for
        // failures after it has been read, and a failure at the first test gives an error icon
        // instead of a warning.
        QTest::newRow("no answer") << QStringList{"--no-reply", "R1"} << "Ошибка подключения!" + silent
                                   << int(messages::Icon::Warning) << "---";
        QTest::newRow("serial number") << QStringList{"--no-reply", "R3"} << "Ошибка запроса серийного номера!" + silent
                                       << int(messages::Icon::Warning) << "---";
        QTest::newRow("record count") << QStringList{"--bad-checksum", "R171"}
                                      << "Ошибка запроса кол-ва записей!\nОтвет прибора повреждён: неверная "
                                         "контрольная сумма."
                                      << int(messages::Icon::Warning) << "777-A391";
        QTest::newRow("first test") << QStringList{"--no-reply", "X0"} << "Ошибка загрузки результатов тестов!" + silent
                                    << int(messages::Icon::Error) << "777-A391";
    }
    void connectionFailures()
    {
        QFETCH(QStringList, simOptions);
        // The row's options are appended to a normal five-test run.
        SimulatorProcess sim(QStringList{"--generate", "5", "--serial", "777"} + simOptions);
        bool stayedOpen = false;
        whenShown(load_, [&] {
            QTest::mouseClick(load_->LoadBitBtn, Qt::LeftButton);
            // On a connection failure the window stays open and idle, ready for another try.
            stayedOpen = load_->isVisible();
            QTEST(load_->IDStaticText->text(), "deviceShown");
            QVERIFY(!load_->Busy);
            QVERIFY(load_->LoadBitBtn->isEnabled());
            load_->close();
        });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        QVERIFY(stayedOpen);
        QCOMPARE(recorder_->messages().size(), 1);
        QFETCH(QString, message);
        // The port's file name replaces %1 in the row's text before comparing.
        QCOMPARE(recorder_->messages().first().text, message.replace(QStringLiteral("%1"), QFileInfo(sim.port()).fileName()));
        QCOMPARE(recorder_->messages().first().caption, QStringLiteral("Ostrel!"));
        QTEST(int(recorder_->messages().first().icon), "icon");
        // A failed connection stores nothing and ends loading in the main window.
        QCOMPARE(storedNumbers(), QList<int>());
        QVERIFY(!main_->IsLoading);
    }

    // A database that cannot take the tests is found out before the
    // instrument is read, not after the operator has waited for it.
    void noDownloadWithoutDatabase()
    {
        SimulatorProcess sim({"--generate", "5", "--serial", "777"});
        // As a second copy of the program sees it: another holds the file.
        main_->session().database().close();
        // This second connection holds the database file while the main session is closed.
        Database holder(fixture_->databasePath());
        holder.open();
        bool refusedIdle = false;
        whenShown(load_, [&] {
            QTest::mouseClick(load_->LoadBitBtn, Qt::LeftButton);
            // The refusal comes before the instrument is asked anything, so the ID and counter
            // keep their idle values.
            refusedIdle = !load_->Busy && load_->IDStaticText->text() == QLatin1String("---")
                && load_->RecordsCountStaticText->text() == QLatin1String("0") && load_->LoadBitBtn->isEnabled();
            load_->close();
        });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        QVERIFY(refusedIdle);
        QCOMPARE(recorder_->messages().size(), 1);
        const messages::Message shown = recorder_->messages().first();
        // The message must say the database is held by another program.
        QVERIFY2(shown.text.contains(QStringLiteral("занята другой программой")), qPrintable(shown.text));
        QCOMPARE(shown.caption, QStringLiteral("Промилог"));
        QCOMPARE(shown.icon, messages::Icon::Error);
        holder.close();
        QCOMPARE(storedNumbers(), QList<int>());
    }

    void ringsAndCounts_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("summaryText");
        QTest::addColumn<QList<int>>("numbers");
        // A 50-slot ring that has wrapped, loaded with a count of 20, stores serials 31 to 50 and
        // reports 50 held, 20 loaded and 20 new.
        QTest::newRow("wrapped ring, newest 20")
            << QStringList{"--capacity", "50", "--start", "30", "--end", "10"} << "20" << summary(50, 20, 20)
            << range(31, 50);
        // An empty device gives a summary of zeros and stores nothing.
        QTest::newRow("no tests") << QStringList{"--generate", "0"} << "3000" << summary(0, 0, 0) << QList<int>();
        // Test 3 with an invalid date is left out, so 9 of the 10 are loaded and stored.
        QTest::newRow("invalid date skipped") << QStringList{"--generate", "10", "--invalid-date", "3"} << "3000"
                                              << summary(10, 9, 9) << QList<int>{1, 2, 3, 5, 6, 7, 8, 9, 10};
    }
    void ringsAndCounts()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QString, count);
        SimulatorProcess sim(QStringList{"--serial", "777"} + simOptions);
        QVERIFY(sim.started());
        whenShown(load_, [&] {
            // The count has to be set inside the window before Load is pressed, so the row's value
            // applies to this download.
            load_->LoadingCountEdit->setText(count);
            QTest::mouseClick(load_->LoadBitBtn, Qt::LeftButton);
        });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        QCOMPARE(recorder_->messages().size(), 1);
        QTEST(recorder_->messages().first().text, "summaryText");
        QTEST(storedNumbers(), "numbers");
        QCOMPARE(main_->DeviceComboBox->currentText(), Device);
    }

    // A failing store ends the download cleanly and a retry completes it.
    void databaseErrorWhileStoring()
    {
        SimulatorProcess sim({"--generate", "10", "--serial", "777"});
        // The temporary trigger lives on the main session's own connection and aborts the insert
        // of serial 4, so serials 1 to 3 are stored before the failure.
        QSqlQuery trigger(main_->session().database().connection());
        QVERIFY2(trigger.exec(QStringLiteral("CREATE TEMP TRIGGER full_disk AFTER INSERT ON Tests "
                                             "WHEN NEW.SerialNo = 4 BEGIN SELECT RAISE(ABORT, 'Диск заполнен'); END")),
                 qPrintable(trigger.lastError().text()));
        bool stayedOpen = false;
        whenShown(load_, [&] {
            QTest::mouseClick(load_->LoadBitBtn, Qt::LeftButton);
            stayedOpen = load_->isVisible();
            QVERIFY(!load_->Busy);
            QCOMPARE(load_->LoadBitBtn->text(), QStringLiteral("Загрузить"));
            QVERIFY(load_->LoadBitBtn->isEnabled());
            QVERIFY(load_->ComPortComboBox->isEnabled());
            QCOMPARE(load_->RecordsCountLabel->text(), QStringLiteral("Загружено:"));
            // With the trigger dropped, a second press in the same window completes the download.
            QVERIFY(QSqlQuery(main_->session().database().connection()).exec(QStringLiteral("DROP TRIGGER full_disk")));
            QTest::mouseClick(load_->LoadBitBtn, Qt::LeftButton);
        });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        QVERIFY(stayedOpen);
        QCOMPARE(recorder_->messages().size(), 2);
        QVERIFY2(recorder_->messages().first().text.contains(QStringLiteral("Диск заполнен")),
                 qPrintable(recorder_->messages().first().text));
        QCOMPARE(recorder_->messages().first().caption, QStringLiteral("Промилог"));
        // The retry reads all 10 but adds only 7, because serials 1 to 3 were kept from the failed
        // attempt.
        QCOMPARE(recorder_->messages().at(1).text, summary(10, 10, 7));
        QCOMPARE(storedNumbers(), range(1, 10));
    }

    void settingsRoundTrip()
    {
        SimulatorProcess sim({"--generate", "3", "--serial", "777"});
        whenShown(load_, [&] {
            QCOMPARE(load_->ComPortComboBox->currentText(), QFileInfo(sim.port()).fileName());
            // Empty text and 4000 both revert to 3000, while 0 is kept; 15 is left in place for
            // the close to save.
            load_->LoadingCountEdit->setText(QString());
            QCOMPARE(load_->LoadingCountEdit->text(), QStringLiteral("3000"));
            load_->LoadingCountEdit->setText(QStringLiteral("4000"));
            QCOMPARE(load_->LoadingCountEdit->text(), QStringLiteral("3000"));
            load_->LoadingCountEdit->setText(QStringLiteral("0"));
            QCOMPARE(load_->LoadingCountEdit->text(), QStringLiteral("0"));
            load_->LoadingCountEdit->setText(QStringLiteral("15"));
            load_->close();
        });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        {
            // The settings object is scoped so it is destroyed, and its change written, before the
            // window opens again.
            const auto settings = fixture_->settings();
            QCOMPARE(settings->value(QStringLiteral("COM")).toString(), QFileInfo(sim.port()).fileName());
            QCOMPARE(settings->value(QStringLiteral("LoadingCount")).toString(), QStringLiteral("15"));
            settings->setValue(QStringLiteral("LoadingCount"), QStringLiteral("x"));
        }
        whenShown(load_, [&] {
            QCOMPARE(load_->ComPortComboBox->currentText(), QFileInfo(sim.port()).fileName());
            // The saved "x" is not a count, so the edit falls back to 3000.
            QCOMPARE(load_->LoadingCountEdit->text(), QStringLiteral("3000"));
            load_->close();
        });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        // A port that does not exist leaves the combo on its first entry.
        fixture_->settings()->setValue(QStringLiteral("COM"), QStringLiteral("COM99"));
        whenShown(load_, [&] {
            QCOMPARE(load_->ComPortComboBox->currentIndex(), 0);
            load_->close();
        });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        // None of these opens and closes may show any message.
        QVERIFY(recorder_->messages().isEmpty());
    }

    // An adapter plugged in while the window is open shows up in its list,
    // named with what it is, and the operator's choice stays.
    void pluggedInPortAppears()
    {
        // This simulator's port is the one the window selects when it opens.
        SimulatorProcess first({"--generate", "1"});
        QVERIFY(first.started());
        const QString firstName = QFileInfo(first.port()).fileName();
        std::unique_ptr<SimulatorProcess> plugged;
        QString pluggedName;
        bool appeared = false;
        whenShown(load_, [&] {
            QCOMPARE(load_->ComPortComboBox->currentText(), firstName);
            // The second simulator starts while the window is open, and the test waits up to 10
            // seconds for its port to be listed.
            plugged = std::make_unique<SimulatorProcess>(QStringList{"--generate", "1"});
            pluggedName = QFileInfo(plugged->port()).fileName();
            appeared = QTest::qWaitFor([&] { return load_->ComPortComboBox->findText(pluggedName) >= 0; }, 10000);
            const int index = load_->ComPortComboBox->findText(pluggedName);
            // The new entry's tooltip adds a description after the port name.
            QCOMPARE(load_->ComPortComboBox->itemData(index, Qt::ToolTipRole).toString(),
                     pluggedName + QStringLiteral(" — имитатор прибора"));
            QCOMPARE(load_->ComPortComboBox->currentText(), firstName);
            plugged.reset();  // pulled out again
            // Once that process ends, its port must leave the list, and the first port must stay
            // selected throughout.
            QVERIFY(QTest::qWaitFor([&] { return load_->ComPortComboBox->findText(pluggedName) < 0; }, 10000));
            QCOMPARE(load_->ComPortComboBox->currentText(), firstName);
            load_->close();
        });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        QVERIFY(appeared);
    }

    // Each download through the window leaves a transfer log for support.
    void downloadWritesATransferLog()
    {
        QTemporaryDir state;
        const QByteArray previous = qgetenv("XDG_STATE_HOME");
        // Pointing XDG_STATE_HOME at a temporary folder places the log where the test can find it;
        // the old value is restored after the download.
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        SimulatorProcess sim({"--generate", "4", "--serial", "777"});
        whenShown(load_, [&] { QTest::mouseClick(load_->LoadBitBtn, Qt::LeftButton); });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        qputenv("XDG_STATE_HOME", previous);
        const QDir logs(state.path() + QStringLiteral("/promilog/logs"));
        // One download must leave exactly one log file matching download-*.log.
        const QStringList written = logs.entryList({QStringLiteral("download-*.log")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QFile log(logs.filePath(written.first()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(QStringLiteral(" RX ")), qPrintable(text));
        // The outcome line has to carry the device ID and every count: held, asked, read, stored
        // and new, all 4 here.
        QVERIFY2(text.contains(QStringLiteral("outcome Загрузка завершена; instrument 777-A391, held 4, asked 4, "
                                              "read 4, stored 4, new 4")),
                 qPrintable(text));

        // "Журнал обмена…" opens the folder of the logs.
        QCOMPARE(load_->TransferLogButton->text(), QStringLiteral("Журнал обмена…"));
        // The URL handler records file URLs instead of opening them, and the variable is set again
        // around the trigger so the menu action resolves the same logs folder.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openedUrl");
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        load_->TransferLogButton->menu()->actions().first()->trigger();
        qputenv("XDG_STATE_HOME", previous);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(openedUrls_, QList<QUrl>{QUrl::fromLocalFile(logs.absolutePath())});
    }
    // Receives URLs while the handler is set; setUrlHandler needs it as a slot that is named by
    // string.
    void openedUrl(const QUrl &url) { openedUrls_.append(url); }

    void summaryScreenshot()
    {
        if (screenshotDir().isEmpty())
            QSKIP("set PROMILOG_SCREENSHOT_DIR to write the summary screenshot");
        // 300 tests with a fixed seed and a fixed last date.
        SimulatorProcess sim({"--generate", "300", "--seed", "1", "--serial", "777", "--last-date", "2024-03-01"});
        QString grabbed;
        // Each message is shown as a real message box, saved as an image and answered with Ok, so
        // the summary shot shows what an operator would see.
        messages::ScopedAnswerer answerer([&](const messages::Message &message) {
            QMessageBox box(QMessageBox::NoIcon, message.caption, message.text, QMessageBox::NoButton, main_);
            box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.show();
            box.grab().save(QDir(screenshotDir()).filePath(QStringLiteral("load-summary.png")));
            grabbed = message.text;
            return messages::Answer::Ok;
        });
        whenShown(load_, [&] { QTest::mouseClick(load_->LoadBitBtn, Qt::LeftButton); });
        QTest::mouseClick(main_->LoadBitBtn, Qt::LeftButton);
        QCOMPARE(grabbed, summary(300, 300, 300));
        main_->grab().save(QDir(screenshotDir()).filePath(QStringLiteral("main-after-load.png")));
    }

private:
    // Reads the serials stored for device 777-A391 through the session's scratch connection in
    // ascending order, ready to compare against range().
    QList<int> storedNumbers()
    {
        QList<int> numbers;
        const auto rows = main_->session().scratch().open(
            QStringLiteral("SELECT SerialNo FROM Tests WHERE DeviceID='777-A391' ORDER BY SerialNo"));
        for (const QSqlRecord &row : rows)
            numbers.append(row.value(0).toInt());
        return numbers;
    }

    // Holds the private ports folder that the simulators use; it is reset last in cleanup.
    std::unique_ptr<PrivatePortsFolder> ports_;
    // URLs that openedUrl has collected.
    QList<QUrl> openedUrls_;
    std::unique_ptr<MainFormFixture> fixture_;
    std::unique_ptr<testsupport::MessageRecorder> recorder_;
    // Both pointers point into the fixture and are valid only between init and cleanup.
    TMainForm *main_ = nullptr;
    TLoadForm *load_ = nullptr;
};

PROMILOG_TEST_MAIN(TestLoadWindow)
#include "tst_load_window.moc"

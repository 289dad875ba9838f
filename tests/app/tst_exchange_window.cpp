/*
 * Checks export and import from the main window: how the two file dialogs are set up, the proposed
 * file name, the messages, the refusals, and what happens to the list and the instrument box. Most
 * tests replace the dialogs with the window's askExportFile and askImportFile hooks, so they run
 * without modal windows. withModal drives the real dialogs and message boxes. init shows a fresh
 * window on six fixture tests for every test, and cleanup closes that window before releasing the
 * fixture, the recorder and the folder of exchange files.
 */
#include "MainFormFixture.h"
#include "TestSupport.h"

#include "app/DatePicker.h"
#include "database/AccessReader.h"
#include "database/Exchange.h"
#include "database/ListQuery.h"
#include "workplace/DatabaseWording.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

// Needed so messages::Icon can be a column of test data.
Q_DECLARE_METATYPE(messages::Icon)

namespace {

// Today is 1 March 2024: the default range is 24 February to 1 March, its
// upper bound midnight after 1 March.
const QList<TestRow> tests = {
    dbfixture::row("100-A391", 1, dbfixture::at(2024, 2, 24, 0, 0, 0)),
    dbfixture::row("100-A391", 0, dbfixture::at(2024, 2, 26)),
    dbfixture::row("100-A391", 2, dbfixture::at(2024, 3, 1, 23, 59, 59), 1, "0.450"),
    dbfixture::row("100-A391", 3, dbfixture::at(2024, 3, 2, 0, 0, 0), 2, "", "Самотест"),
    dbfixture::row("100-A391", 4, dbfixture::at(2024, 3, 2, 0, 0, 1), 3, "", "Калибровка"),
    dbfixture::row("12'3-A391", 5, dbfixture::at(2024, 2, 25), 4, "", "Отказ"),
};

// Builds an Ok-button message. The caption is given as a UTF-8 C string.
messages::Message message(const QString &text, const char *caption, messages::Icon icon)
{
    return {text, QString::fromUtf8(caption), icon, messages::Buttons::Ok};
}

} // namespace

namespace messages {

// Lets QCOMPARE compare whole message lists. All four fields must match.
bool operator==(const Message &a, const Message &b)
{
    return a.text == b.text && a.caption == b.caption && a.icon == b.icon && a.buttons == b.buttons;
}

// Lets QCOMPARE print a differing message as its text, caption and icon number. The buttons are
// compared but not printed.
char *toString(const Message &m)
{
    return QTest::toString(QStringLiteral("%1 | %2 | icon %3").arg(m.text, m.caption).arg(int(m.icon)));
}

} // namespace messages

// Export and import as the operator meets them: the buttons, the two file
// dialogs, the messages and what happens to the list and the instruments.
class TestExchangeWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MainFormFixture> fixture_;
    std::unique_ptr<testsupport::MessageRecorder> recorder_;
    // Points at the fixture's window. It is cleared in cleanup before the fixture is reset.
    TMainForm *main_ = nullptr;
    std::unique_ptr<QTemporaryDir> files_;
    // One entry per export dialog the window would have shown, so exportRefusals can tell whether
    // the dialog came up at all.
    QStringList proposedNames_;

    QString file(const QString &name) const { return files_->filePath(name); }

    void exportInto(const QString &target)
    {
        // Records the name the window proposes and answers with target. An empty target stands for
        // a cancelled dialog.
        main_->askExportFile = [this, target](QWidget *, const QString &proposed) {
            proposedNames_.append(proposed);
            return target;
        };
        main_->ExportBitBtn->click();
    }

    void importFrom(const QString &source)
    {
        // An empty source stands for a cancelled open dialog.
        main_->askImportFile = [source](QWidget *) { return source; };
        main_->ImportBitBtn->click();
    }

    void selectDevice(const QString &device)
    {
        main_->DeviceComboBox->setCurrentIndex(main_->DeviceComboBox->findText(device));
        // Applies the filter after the selection, so the list follows the chosen instrument.
        main_->ApplyFilter();
    }

    // An exchange file made by another workplace from `rows`.
    QString otherWorkplaceFile(const QString &name, const QList<TestRow> &rows)
    {
        // The source database lies next to the exchange file, with ".source" appended to its name.
        // It is exported with an empty filter, so every row goes out. qFatal ends the whole run
        // because this helper returns a value, and QVERIFY cannot be used in it.
        const QString database = file(name + QStringLiteral(".source"));
        dbfixture::create(database, rows);
        Database other(database);
        other.open();
        const QString exported = file(name);
        const ExchangeOutcome outcome = exchange::exportTests(other, FilterState{}, exported);
        if (outcome.status != ExchangeOutcome::Status::Exported)
            qFatal("cannot export %s", qPrintable(workplace::message(outcome)));
        return exported;
    }

    // Opens a modal window through `open`, saves a picture of it when a
    // folder for screenshots is given, and closes it through `close`.
    void withModal(const QString &picture, const std::function<void()> &open, const std::function<void(QWidget *)> &close)
    {
        bool seen = false;
        // The timer fires once open() has entered the modal window's own event loop. QTRY_VERIFY
        // waits for the window to become active, and seen proves the closing code ran before
        // open() returned.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            QWidget *modal = QApplication::activeModalWidget();
            seen = true;
            const QString folder = qEnvironmentVariable("PROMILOG_SCREENSHOT_DIR");
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                QVERIFY(modal->grab().save(QDir(folder).filePath(picture)));
            }
            close(modal);
        });
        open();
        QVERIFY(seen);
    }

private slots:
    void init()
    {
        files_ = std::make_unique<QTemporaryDir>();
        QVERIFY(files_->isValid());
        fixture_ = std::make_unique<MainFormFixture>(tests);
        recorder_ = std::make_unique<testsupport::MessageRecorder>();
        QVERIFY(fixture_->show());
        main_ = &fixture_->window();
        proposedNames_.clear();
    }

    void cleanup()
    {
        // Closes the window while its session and fixture still exist.
        if (main_)
            main_->close();
        main_ = nullptr;
        fixture_.reset();
        recorder_.reset();
        files_.reset();
    }

    void dialogsAreSetUpForAccessFiles_data()
    {
        QTest::addColumn<bool>("exporting");
        QTest::addColumn<QString>("title");
        QTest::newRow("export") << true << QStringLiteral("Экспорт данных из базы");
        QTest::newRow("import") << false << QStringLiteral("Импорт файлов в базу");
    }

    void dialogsAreSetUpForAccessFiles()
    {
        QFETCH(bool, exporting);
        QFETCH(QString, title);
        const std::unique_ptr<QFileDialog> dialog = exporting
            ? TMainForm::makeExportSaveDialog(main_, QStringLiteral("01.03.2024.mdb"))
            : TMainForm::makeImportOpenDialog(main_);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Access Data Base (*.mdb)")});
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("mdb"));
        // Both dialogs start in the process's working directory.
        QCOMPARE(dialog->directory().absolutePath(), QDir::current().absolutePath());
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // Overwrite confirmation stays on for export.
        QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(dialog->isSizeGripEnabled());
        if (exporting) {
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            // The proposed name is already selected, so accepting at once saves under it.
            QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("01.03.2024.mdb"));
        } else {
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        }
    }

    void proposesTodayInTheShortDateFormat_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << QStringLiteral("18.05.2016.mdb");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("18.05.16.mdb");
        // Slashes would make folders of the date.
        QTest::newRow("American") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("5-18-16.mdb");
    }

    void proposesTodayInTheShortDateFormat()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, name);
        // The default locale is restored before the comparison, because a failing QCOMPARE returns
        // at once and would leave the changed default behind.
        const QLocale previous;
        QLocale::setDefault(locale);
        // The proposed name comes from the fixture's today through the window's options. For 18
        // May 2016, Russian gives dd.MM.yyyy, German dd.MM.yy, and American M/d/yy with dashes in
        // place of the slashes.
        fixture_->today = QDate(2016, 5, 18);
        const QString proposed = main_->defaultExportFileName();
        QLocale::setDefault(previous);
        QCOMPARE(proposed, name);
    }

    // The filter as the controls stand: tests numbered 0 go along though the
    // list never shows them, and a date typed without applying it counts.
    void exportWritesWhatTheFilterSelects()
    {
        // 100-A391 has five tests. The range keeps 24 Feb 00:00, 26 Feb (serial 0), 1 Mar 23:59:59
        // and 2 Mar 00:00:00, but drops 2 Mar 00:00:01. The list hides serial 0, so it shows 3
        // while the export writes 4.
        selectDevice(QStringLiteral("100-A391"));
        QCOMPARE(main_->session().list().recordCount(), 3);
        const QString target = file(QStringLiteral("out.mdb"));
        exportInto(target);
        QCOMPARE(proposedNames_, QStringList{main_->defaultExportFileName()});
        QCOMPARE(recorder_->messages(),
                 (QList<messages::Message>{message(QStringLiteral("Экспортировано 4 записей."), "Информация.",
                                                   messages::Icon::Information)}));
        // The file has the .mdb suffix but is written as SQLite.
        QCOMPARE(detectFileKind(target), ExchangeFileKind::Sqlite);

        recorder_->clear();
        // Moving the start to 25 Feb without applying it drops the 24 Feb test from the export
        // (3), while the list still shows the old 3.
        main_->DateTimePicker1->setDate(QDate(2024, 2, 25));
        exportInto(target);
        QCOMPARE(recorder_->messages().value(0).text, QStringLiteral("Экспортировано 3 записей."));
        QCOMPARE(main_->session().list().recordCount(), 3);
    }

    void exportRefusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<messages::Icon>("icon");
        QTest::addColumn<bool>("dialogShown");
        QTest::newRow("empty list") << QStringLiteral("empty") << QStringLiteral("Нет данных для экспорта!")
                                    << QStringLiteral("Ошибка!") << messages::Icon::Error << false;
        QTest::newRow("dialog cancelled") << QStringLiteral("cancel") << QString() << QString() << messages::Icon::None
                                          << true;
        QTest::newRow("the open database as target") << QStringLiteral("self")
                                                     << QStringLiteral("Невозможно создать базу данных!")
                                                     << QStringLiteral("Ошибка!") << messages::Icon::Warning << true;
        QTest::newRow("folder that does not exist") << QStringLiteral("nowhere")
                                                    << QStringLiteral("Невозможно создать базу данных!")
                                                    << QStringLiteral("Ошибка!") << messages::Icon::Warning << true;
        QTest::newRow("statement fails") << QStringLiteral("broken") << QString() << QStringLiteral("Промилог")
                                         << messages::Icon::Error << true;
    }

    void exportRefusals()
    {
        QFETCH(QString, situation);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(messages::Icon, icon);
        QFETCH(bool, dialogShown);
        QString target = file(QStringLiteral("out.mdb"));
        if (situation == QLatin1String("empty")) {
            // From 26 Feb, 12'3-A391 has no tests, since its only one is dated 25 Feb. The list is
            // empty, and the export is refused before any dialog.
            main_->DateTimePicker1->setDate(QDate(2024, 2, 26));
            selectDevice(QStringLiteral("12'3-A391"));
            QCOMPARE(main_->session().list().recordCount(), 0);
        } else if (situation == QLatin1String("cancel")) {
            target.clear();
        } else if (situation == QLatin1String("self")) {
            target = fixture_->databasePath();
        } else if (situation == QLatin1String("nowhere")) {
            target = file(QStringLiteral("no/such/folder/out.mdb"));
        } else if (situation == QLatin1String("broken")) {
            // Renaming the table makes the export statement fail. It is renamed back before the
            // checks, so the session stays usable. Only the caption and icon of the error are
            // compared.
            QVERIFY(QSqlQuery(main_->session().database().connection()).exec(QStringLiteral("ALTER TABLE Tests RENAME TO Away")));
        }
        const int listed = main_->session().list().recordCount();

        exportInto(target);

        if (situation == QLatin1String("broken"))
            QVERIFY(QSqlQuery(main_->session().database().connection()).exec(QStringLiteral("ALTER TABLE Away RENAME TO Tests")));
        QCOMPARE(proposedNames_.size(), dialogShown ? 1 : 0);
        if (caption.isEmpty()) {
            QVERIFY(recorder_->messages().isEmpty());
        } else {
            QCOMPARE(recorder_->messages().size(), 1);
            const messages::Message shown = recorder_->messages().constFirst();
            QCOMPARE(shown.caption, caption);
            QCOMPARE(shown.icon, icon);
            if (!text.isEmpty())
                QCOMPARE(shown.text, text);
        }
        // No target file is left behind by any refusal. In the "self" case the target is the open
        // database, which must still be SQLite and list the same rows.
        QVERIFY(situation == QLatin1String("self") || !QFile::exists(target));
        QCOMPARE(main_->session().list().recordCount(), listed);
        QCOMPARE(detectFileKind(fixture_->databasePath()), ExchangeFileKind::Sqlite);
    }

    // New tests come in, the instrument list grows, the selected instrument
    // stays selected and the list shows the new test.
    void importAddsNewTestsAndKeepsTheInstrument()
    {
        selectDevice(QStringLiteral("100-A391"));
        // Tests 0 and 2 already exist, while serial 9 of 100-A391 and the 555-A391 test are new,
        // so the import reads 4 and adds 2. The list grows from 3 to 4 with the new 29 Feb test.
        const QString source = otherWorkplaceFile(
            QStringLiteral("in.mdb"), {tests.at(0), tests.at(2), dbfixture::row("100-A391", 9, dbfixture::at(2024, 2, 29)),
                                       dbfixture::row("555-A391", 1, dbfixture::at(2024, 2, 29))});
        // Counts rereads of the list, to prove the import refreshed it.
        QSignalSpy rereads(&main_->session().list(), &ListQuery::dataReset);
        importFrom(source);
        QCOMPARE(recorder_->messages(),
                 (QList<messages::Message>{message(QStringLiteral("Импортировано 4 записей. Из них новых 2."),
                                                   "Информация.", messages::Icon::Information)}));
        // Index 0 holds "Все", so a new instrument appears at an index above 0.
        QVERIFY(main_->DeviceComboBox->findText(QStringLiteral("555-A391")) > 0);
        QCOMPARE(main_->DeviceComboBox->currentText(), QStringLiteral("100-A391"));
        QVERIFY(!rereads.isEmpty());
        QCOMPARE(main_->session().list().recordCount(), 4);
        QVERIFY(!main_->session().list().controlsDisabled());
    }

    void importWithNothingNewLeavesTheListAlone()
    {
        const QString source = file(QStringLiteral("own.mdb"));
        // With no instrument selected, the default range holds five tests: those of 24 Feb, 25
        // Feb, 26 Feb, 1 Mar and 2 Mar 00:00. Importing them back adds none, and the list is not
        // reread.
        exportInto(source);
        recorder_->clear();
        QSignalSpy rereads(&main_->session().list(), &ListQuery::dataReset);
        importFrom(source);
        QCOMPARE(recorder_->messages().value(0).text, QStringLiteral("Импортировано 5 записей. Из них новых 0."));
        QVERIFY(rereads.isEmpty());
    }

    // An instrument picked by number but without tests is not listed after
    // the instrument list is rebuilt, so nothing is selected.
    void importSelectsNothingWhenTheInstrumentIsGone()
    {
        // Picks an instrument number that has no tests, so it is absent once the import rebuilds
        // the box, leaving index −1.
        main_->SelectDevice(QStringLiteral("777-A391"));
        importFrom(otherWorkplaceFile(QStringLiteral("in.mdb"), {dbfixture::row("555-A391", 1, dbfixture::at(2024, 2, 29))}));
        QCOMPARE(recorder_->messages().value(0).text, QStringLiteral("Импортировано 1 записей. Из них новых 1."));
        QCOMPARE(main_->DeviceComboBox->currentIndex(), -1);
        QCOMPARE(main_->DeviceComboBox->itemText(0), QStringLiteral("Все"));
    }

    void importRefusals_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("failed");
        // Each refusal, and the cancelled dialog, must leave the list and the instrument box as
        // they were. Only the refusals show the import-error box.
        QTest::newRow("Access file without TestsExport") << testsupport::fixturesDir() + QStringLiteral("/nwind.mdb") << true;
        QTest::newRow("the open database itself") << QStringLiteral("self") << true;
        QTest::newRow("dialog cancelled") << QString() << false;
    }

    void importRefusals()
    {
        QFETCH(QString, source);
        QFETCH(bool, failed);
        if (source == QLatin1String("self"))
            source = fixture_->databasePath();
        const int listed = main_->session().list().recordCount();
        const int devices = main_->DeviceComboBox->count();
        importFrom(source);
        if (failed) {
            QCOMPARE(recorder_->messages(), (QList<messages::Message>{message(QStringLiteral("Ошибка импорта данных!"),
                                                                              "Ошибка!", messages::Icon::Warning)}));
        } else {
            QVERIFY(recorder_->messages().isEmpty());
        }
        QCOMPARE(main_->session().list().recordCount(), listed);
        QCOMPARE(main_->DeviceComboBox->count(), devices);
    }

    // The real dialogs and message boxes, shown and closed as a person would.
    void dialogsAndMessagesOnScreen()
    {
        // The sentinel shows that the dialog call itself returned an empty string on reject,
        // rather than never running.
        QString chosen = QStringLiteral("not asked");
        withModal(QStringLiteral("exchange-export-dialog.png"),
                  [&] { chosen = TMainForm::askWithExportSaveDialog(main_, QStringLiteral("01.03.2024.mdb")); },
                  [](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
        QCOMPARE(chosen, QString());

        const QString existing = otherWorkplaceFile(QStringLiteral("picked.mdb"), {tests.at(0)});
        withModal(QStringLiteral("exchange-import-dialog.png"),
                  [&] { chosen = TMainForm::askWithImportOpenDialog(main_); },
                  [&](QWidget *modal) {
                      auto *dialog = static_cast<QFileDialog *>(modal);
                      // Moves the dialog to the exchange-file folder, then selects the existing
                      // file by its full path and accepts.
                      dialog->setDirectory(files_->path());
                      dialog->selectFile(existing);
                      static_cast<QDialog *>(dialog)->accept();
                  });
        // Compared by canonical path, because the dialog may spell the same file differently.
        QCOMPARE(QFileInfo(chosen).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());

        // With no recorder, messages::show puts up real message boxes for withModal to grab and
        // close. A recorder is put back once the loop ends.
        recorder_.reset();
        const QList<messages::Message> boxes = {
            message(QStringLiteral("Нет данных для экспорта!"), "Ошибка!", messages::Icon::Error),
            message(QStringLiteral("Невозможно создать базу данных!"), "Ошибка!", messages::Icon::Warning),
            message(QStringLiteral("Экспортировано 4 записей."), "Информация.", messages::Icon::Information),
            message(QStringLiteral("Импортировано 4 записей. Из них новых 2."), "Информация.", messages::Icon::Information),
            message(QStringLiteral("Ошибка импорта данных!"), "Ошибка!", messages::Icon::Warning),
        };
        for (int i = 0; i < boxes.size(); ++i) {
            // Each box gets a numbered picture name, and its window title must equal the message's
            // caption.
            withModal(QStringLiteral("exchange-message-%1.png").arg(i + 1), [&] { messages::show(main_, boxes.at(i)); },
                      [&](QWidget *modal) {
                          QCOMPARE(modal->windowTitle(), boxes.at(i).caption);
                          static_cast<QDialog *>(modal)->accept();
                      });
        }
        recorder_ = std::make_unique<testsupport::MessageRecorder>();
    }
};

PROMILOG_TEST_MAIN(TestExchangeWindow)
#include "tst_exchange_window.moc"

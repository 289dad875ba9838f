/*
 * Drives the main window through MainFormFixture to check backup copies the way the operator meets
 * them. It covers the daily copy at start-up, copies taken before a delete or an import, restoring
 * from a copy, refusing a truncated one, the restore offer when the database is damaged or missing
 * at start, the on-demand copy and the restore form. init gives each test a fresh temporary
 * folder, a database holding four tests and a message recorder. copiesOf picks copies of one kind
 * from the backup folder, and damage spoils a file in place.
 */
#include "MainFormFixture.h"
#include "TestSupport.h"

#include "app/RestoreForm.h"
#include "app/StatusPanels.h"
#include "backup/AutomaticCopies.h"
#include "backup/CopyCheck.h"
#include "database/Exchange.h"
#include "database/ListQuery.h"
#include "grid/TestGrid.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// Four tests over two instruments. The last one falls on the fixture's today, 1 March 2024.
const QList<TestRow> tests = {
    dbfixture::row("100-A391", 1, dbfixture::at(2024, 2, 27)),
    dbfixture::row("100-A391", 2, dbfixture::at(2024, 2, 28), 1, "0.450"),
    dbfixture::row("200-A391", 3, dbfixture::at(2024, 2, 29)),
    dbfixture::row("200-A391", 4, dbfixture::at(2024, 3, 1)),
};

// Keeps the copies of one kind from the backup folder's list under the prefix "prom", in the order
// listCopies gives them.
QList<backup::StoredCopy> copiesOf(const MainFormFixture &fixture, backup::CopyKind kind)
{
    QList<backup::StoredCopy> found;
    for (const backup::StoredCopy &copy : backup::listCopies(fixture.backupFolder(), QStringLiteral("prom"))) {
        if (copy.name.kind == kind)
            found.append(copy);
    }
    return found;
}

// Overwrites 3000 bytes from offset 100 with 0xEE and does not truncate, so the file keeps its
// size but its content no longer reads as a database.
void damage(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(100));
    file.write(QByteArray(3000, '\xee'));
}

} // namespace

// Copies and restore as the operator meets them in the main window.
class TestBackupWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MainFormFixture> fixture_;
    std::unique_ptr<testsupport::MessageRecorder> recorder_;

    TMainForm &shown()
    {
        // QVERIFY returns from the function it sits in, and this method returns a reference, so
        // the check is wrapped in a void lambda. A failure is recorded, and the window is still
        // returned.
        [&] { QVERIFY(fixture_->show()); }();
        // The daily copy follows the activation by one turn of the loop.
        QTest::qWait(50);
        return fixture_->window();
    }

    // The first start's daily copy is out of the way; one test is deleted.
    TMainForm &afterDeletingTest(int row)
    {
        TMainForm &main = shown();
        // Deleting asks the operator a question, which the recorder answers.
        // failedCopyDoesNotStopTheDelete counts that question as the only message.
        main.TestsDBGridEh->setCurrentRow(row);
        main.TestsDBGridEh->deleteCurrentOrSelected();
        return main;
    }

private slots:
    void init()
    {
        // A new fixture means a new temporary folder, so no copies are left over from an earlier
        // test.
        fixture_ = std::make_unique<MainFormFixture>(tests);
        recorder_ = std::make_unique<testsupport::MessageRecorder>();
    }

    void cleanup()
    {
        // The fixture goes first, destroying the window, its session and the folder.
        fixture_.reset();
        recorder_.reset();
    }

    void dailyCopyOnceADay()
    {
        // The first start makes one daily copy, dated today and holding all four tests.
        shown();
        const QList<backup::StoredCopy> first = copiesOf(*fixture_, backup::CopyKind::Daily);
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.constFirst().name.taken.date(), fixture_->today);
        QCOMPARE(backup::checkCopy(first.constFirst().path).tests, 4);

        // Resetting form makes window() build a new session and window, as a restart would. A
        // second start on the same day adds no daily copy.
        fixture_->form.reset();
        shown();
        QCOMPARE(copiesOf(*fixture_, backup::CopyKind::Daily).size(), 1);

        fixture_->form.reset();
        // Moving the fixture's today forward by one day makes the next start take a second daily
        // copy.
        fixture_->today = fixture_->today.addDays(1);
        shown();
        QCOMPARE(copiesOf(*fixture_, backup::CopyKind::Daily).size(), 2);
        QVERIFY(recorder_->messages().isEmpty());
    }

    void copyBeforeDeleteHoldsTheDeletedTest()
    {
        TMainForm &main = afterDeletingTest(0);
        // The list shows 4 − 1 = 3 tests while the copy holds 4, which proves the copy was taken
        // before the row was removed.
        QCOMPARE(main.session().list().recordCount(), 3);
        const QList<backup::StoredCopy> copies = copiesOf(*fixture_, backup::CopyKind::Delete);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(backup::checkCopy(copies.constFirst().path).tests, 4);
    }

    void copyBeforeImport()
    {
        TMainForm &main = shown();
        const QString exchangeFile = fixture_->dir.filePath(QStringLiteral("other.mdb"));
        // A second database with one test of a new instrument is exported into the exchange file.
        // The inner scope closes that database before the import opens the file.
        dbfixture::createWith(fixture_->dir.filePath(QStringLiteral("other-prom.mdb")),
                              {dbfixture::row("300-A391", 9, dbfixture::at(2024, 3, 1))});
        {
            Database other(fixture_->dir.filePath(QStringLiteral("other-prom.mdb")));
            other.open();
            QVERIFY(exchange::exportTests(other, FilterState{}, exchangeFile).succeeded());
        }
        main.askImportFile = [&](QWidget *) { return exchangeFile; };
        main.ImportBitBtn->click();
        const QList<backup::StoredCopy> copies = copiesOf(*fixture_, backup::CopyKind::Import);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(backup::checkCopy(copies.constFirst().path).tests, 4);
        // The import reports one new test, and the copy taken before it still holds only the
        // original four.
        QVERIFY(recorder_->messages().constLast().text.contains(QStringLiteral("новых 1")));
    }

    void failedCopyDoesNotStopTheDelete()
    {
        // Points the backup folder at one that does not exist, so the copy before the delete
        // fails. The delete still goes through, and the failure shows as a status-bar notice
        // instead of a box.
        fixture_->settings()->setValue(QStringLiteral("Backup/Folder"), fixture_->dir.filePath(QStringLiteral("stick")));
        TMainForm &main = afterDeletingTest(0);
        QCOMPARE(main.session().list().recordCount(), 3);
        QVERIFY2(main.InfoStatusBar->notice().contains(QStringLiteral("не найдена")), qPrintable(main.InfoStatusBar->notice()));
        // Only the delete's own question was asked.
        QCOMPARE(recorder_->messages().size(), 1);
    }

    void restoreBringsADeletedTestBack()
    {
        // Deletes row 1, the test with serial number 2. The copy taken before the delete still
        // holds it.
        TMainForm &main = afterDeletingTest(1);
        const QString copy = copiesOf(*fixture_, backup::CopyKind::Delete).constFirst().path;
        main.chooseRestoreCopy = [&](TMainForm *) { return copy; };
        // Clearing drops the delete's question, so only the restore's confirmation and its result
        // are counted.
        recorder_->clear();
        main.RestoreBitBtn->click();

        QCOMPARE(main.session().list().recordCount(), 4);
        // After the restore, row 1 again holds serial number 2, so the deleted test is back in its
        // place.
        QCOMPARE(main.session().list().row(1).serialNo, 2);
        QCOMPARE(recorder_->messages().size(), 2);
        QCOMPARE(recorder_->messages()[0].buttons, messages::Buttons::YesNo);
        QVERIFY2(recorder_->messages()[1].text.startsWith(QStringLiteral("База данных восстановлена из копии")),
                 qPrintable(recorder_->messages()[1].text));
        // What the database held before the restore went aside.
        const QList<backup::StoredCopy> aside = copiesOf(*fixture_, backup::CopyKind::Restore);
        QCOMPARE(aside.size(), 1);
        // The copy set aside holds 3 tests, the state after the delete, not the 4 that were
        // restored.
        QCOMPARE(backup::checkCopy(aside.constFirst().path).tests, 3);
    }

    void refusedCopyLeavesTheList()
    {
        TMainForm &main = afterDeletingTest(1);
        const QString copy = copiesOf(*fixture_, backup::CopyKind::Delete).constFirst().path;
        {
            QFile file(copy);
            // Cuts the copy to half its size. The restore must then refuse with a warning about
            // truncation, keep the list open with its 3 tests and set nothing aside, because the
            // check runs before the database is touched.
            QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(file.size() / 2));
        }
        main.chooseRestoreCopy = [&](TMainForm *) { return copy; };
        recorder_->clear();
        main.RestoreBitBtn->click();

        QCOMPARE(recorder_->messages().size(), 2);
        const messages::Message refusal = recorder_->messages()[1];
        QCOMPARE(refusal.icon, messages::Icon::Warning);
        QVERIFY2(refusal.text.contains(QStringLiteral("обрезан")), qPrintable(refusal.text));
        QVERIFY(main.session().list().isOpen());
        QCOMPARE(main.session().list().recordCount(), 3);
        QVERIFY(copiesOf(*fixture_, backup::CopyKind::Restore).isEmpty());
    }

    void restoreOfferedAtStart_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("damaged database") << true;
        QTest::newRow("missing database") << false;
    }

    void restoreOfferedAtStart()
    {
        QFETCH(bool, damaged);
        // Yesterday's copy, then the file goes bad (or away).
        {
            Database database(fixture_->databasePath());
            backup::BackupPlace place;
            place.folder = fixture_->backupFolder();
            place.prefix = QStringLiteral("prom");
            // A daily copy dated yesterday at 9:00 is made before the window first starts, so it
            // is the only copy there. The database is then spoiled or removed.
            backup::makeCopy(database, place, backup::CopyKind::Daily, QDateTime(fixture_->today.addDays(-1), QTime(9, 0)));
        }
        if (damaged)
            damage(fixture_->databasePath());
        else
            QVERIFY(QFile::remove(fixture_->databasePath()));
        const QString copy = copiesOf(*fixture_, backup::CopyKind::Daily).constFirst().path;
        // The window is built without being shown, so the restore hook is in place before
        // activation offers the restore.
        TMainForm &main = fixture_->window();
        main.chooseRestoreCopy = [&](TMainForm *) { return copy; };
        QVERIFY(fixture_->show());

        const messages::Message first = recorder_->messages().constFirst();
        QCOMPARE(first.icon, messages::Icon::Error);
        QCOMPARE(first.caption, QStringLiteral("Промилог"));
        // A missing database gets a single error box with only Ok, with no restore offer.
        if (!damaged) {
            QCOMPARE(first.buttons, messages::Buttons::Ok);
            QCOMPARE(recorder_->messages().size(), 1);
            return;
        }
        // A damaged database gets a Yes/No offer. Once restored, the list holds 4 tests again, the
        // instrument box has 3 items, and the spoiled file is kept as a Damaged copy.
        QCOMPARE(first.buttons, messages::Buttons::YesNo);
        QVERIFY(first.text.endsWith(QStringLiteral("Восстановить базу данных из резервной копии?")));
        QCOMPARE(main.session().list().recordCount(), 4);
        QCOMPARE(main.DeviceComboBox->count(), 3);
        QCOMPARE(copiesOf(*fixture_, backup::CopyKind::Damaged).size(), 1);
    }

    void onDemandCopy()
    {
        TMainForm &main = shown();
        const QString target = fixture_->dir.filePath(QStringLiteral("stick.mdb"));
        QString proposed;
        // The hook records the path the window proposes and answers with a file outside the backup
        // folder, so the copy must be written wherever the operator chose.
        main.askBackupFile = [&](QWidget *, const QString &path) {
            proposed = path;
            return target;
        };
        main.BackupBitBtn->click();
        // The proposed name sits in the backup folder and starts with the prefix and today's date,
        // for example prom-2024-03-01_….
        QVERIFY2(proposed.startsWith(fixture_->backupFolder() + QStringLiteral("/prom-2024-03-01_")), qPrintable(proposed));
        QVERIFY(proposed.endsWith(QStringLiteral("-manual.mdb")));
        QCOMPARE(backup::checkCopy(target).tests, 4);
        QCOMPARE(recorder_->messages().constLast().icon, messages::Icon::Information);
    }

    void restoreFormListsTheCopies()
    {
        TMainForm &main = afterDeletingTest(0);
        const QList<backup::StoredCopy> copies = backup::listCopies(fixture_->backupFolder(), QStringLiteral("prom"));
        QCOMPARE(copies.size(), 2);  // the daily copy, then the one before the delete
        // Spoils copies[1], the daily copy, so the form must cope with a copy it cannot read.
        damage(copies[1].path);

        TRestoreForm form(main.backupPlace(), main.options().settings);
        // The summaries may be read only after the form is built, so the test waits for them
        // before reading the table.
        QTRY_VERIFY(form.summariesRead());
        QTableWidget *table = form.CopiesTable;
        QCOMPARE(table->rowCount(), 2);
        // Row 0 is the copy taken before the delete, with 4 tests of both instruments. Row 1 is
        // the spoiled daily copy, which shows "—" for its count but still has text in column 3.
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("перед удалением"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("4"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("100-A391, 200-A391"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("ежедневная"));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("—"));
        QVERIFY(!table->item(1, 3)->text().isEmpty());

        // Restore accepts the dialog with row 0's copy as the choice.
        form.RestoreButton->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.chosenCopy(), copies[0].path);

        // Another folder and other counts are kept in the settings.
        const QString stick = fixture_->dir.filePath(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(stick));
        form.askFolder = [&](QWidget *, const QString &) { return stick; };
        // Choosing an empty folder empties the table and disables Restore.
        form.FolderButton->click();
        QCOMPARE(form.CopiesTable->rowCount(), 0);
        QVERIFY(!form.RestoreButton->isEnabled());
        form.DailySpinBox->setValue(7);
        // The values are read back from the main window's backupPlace, so the form has written
        // them to the settings. The operation-copy count it never touched stays 10.
        const backup::BackupPlace place = main.backupPlace();
        QCOMPARE(place.folder, stick);
        QVERIFY(place.chosen);
        QCOMPARE(place.dailyCopies, 7);
        QCOMPARE(place.operationCopies, 10);
    }
};

PROMILOG_TEST_MAIN(TestBackupWindow)
#include "tst_backup_window.moc"

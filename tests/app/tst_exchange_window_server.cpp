/*
 * Drives the main window's export and import buttons against a store on a database server started
 * for the test, checking the messages shown and how the device list and record count take in the
 * imported rows. A server database is made and seeded with two tests of one device, and then the
 * window is shown on it. The file dialogs are replaced by lambdas that return paths in the fixture
 * folder. The import file is built in two steps: a separate file database is created, and its rows
 * are exported to the file that the import lambda returns.
 */
#include "MainFormFixture.h"
#include "app/StatusPanels.h"
#include "PostgresServer.h"
#include "TestSupport.h"

#include "database/Database.h"
#include "database/Exchange.h"
#include "database/TestStore.h"

#include <QComboBox>
#include <QPushButton>

#include <memory>

// The main window's export and import buttons with its store on a server:
// the same messages as on a file, and the list takes in what came.
class TestExchangeWindowServer : public QObject {
    Q_OBJECT
private slots:
    void exportAndImportFromTheWindow();
};

void TestExchangeWindowServer::exportAndImportFromTheWindow()
{
    PostgresServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    QVERIFY2(server.createDatabase(QStringLiteral("window")), qPrintable(server.error()));
    MainFormFixture fixture({}, false);
    // The store is pointed at the server before the schema is made and before the window is shown,
    // so the window opens the server database rather than a file.
    fixture.store = server.uri(QStringLiteral("window"));
    Database::create(fixture.store);
    {
        // The block ends this Database's lifetime before the window is shown on the same store.
        Database store(fixture.store);
        // The store gets two tests of device 100-A391, serials 1 and 2, so the window's list
        // starts at 2 records.
        teststore::store(store, QStringLiteral("100-A391"),
                         {dbfixture::row(QString(), 1, dbfixture::at(2024, 2, 28)),
                          dbfixture::row(QString(), 2, dbfixture::at(2024, 2, 29))});
    }
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    QCOMPARE(main.session().list().recordCount(), 2);

    const QString exported = fixture.dir.filePath(QStringLiteral("out.mdb"));
    // The export dialog is replaced by a lambda that returns the fixed path, so the click runs
    // without any user input.
    main.askExportFile = [&](QWidget *, const QString &) { return exported; };
    main.ExportBitBtn->click();
    QCOMPARE(recorder.messages().value(0).text, QStringLiteral("Экспортировано 2 записей."));

    const QString other = fixture.dir.filePath(QStringLiteral("other.mdb"));
    // Serial 1 of 100-A391 is already in the store and serial 7 of 555-A391 is not, so an import
    // of both reads 2, adds 1 and takes the list from 2 to 3.
    dbfixture::create(other, {dbfixture::row(QStringLiteral("100-A391"), 1, dbfixture::at(2024, 2, 28)),
                              dbfixture::row(QStringLiteral("555-A391"), 7, dbfixture::at(2024, 2, 29))});
    const QString incoming = fixture.dir.filePath(QStringLiteral("in.mdb"));
    {
        Database source(other);
        // The empty filter lets both rows through to the import file, and the export reports 2
        // read.
        QCOMPARE(exchange::exportTests(source, FilterState{}, incoming).read, 2);
    }
    // Cleared so that the first recorded message is the import's own.
    recorder.clear();
    main.askImportFile = [&](QWidget *) { return incoming; };
    main.ImportBitBtn->click();
    QCOMPARE(recorder.messages().value(0).text, QStringLiteral("Импортировано 2 записей. Из них новых 1."));
    // The new device must be found past the combo's first entry.
    QVERIFY(main.DeviceComboBox->findText(QStringLiteral("555-A391")) > 0);
    QCOMPARE(main.session().list().recordCount(), 3);
    // Copies are files beside a file store; a server keeps its own.
    QCOMPARE(main.InfoStatusBar->notice(), QString());
    main.close();
}

PROMILOG_TEST_MAIN(TestExchangeWindowServer)
#include "tst_exchange_window_server.moc"

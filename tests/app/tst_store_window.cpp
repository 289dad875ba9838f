#include "MainFormFixture.h"
#include "PostgresServer.h"
#include "TestSupport.h"

#include "app/PasswordDialog.h"
#include "app/StatusPanels.h"
#include "app/StoreDialog.h"
#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/TestStore.h"
#include "grid/TestGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using dbfixture::row;

// The main window on a store of the operator's choosing: the store dialog
// moving the list between a file and a server, the password the server asks
// for, the store's name in the status bar, and tests that another workplace
// stores showing up in the list. The server is a private one of the test's
// own making.
class TestStoreWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void switchesBetweenFileAndServer();
    void aStoreThatCannotBeOpenedKeepsTheOldOne_data();
    void aStoreThatCannotBeOpenedKeepsTheOldOne();
    void aPasswordTypedIntoTheAddressIsNotKept();
    void thePasswordIsAskedFor();
    void cancellingThePasswordKeepsTheOldStore();
    void thePasswordIsAskedForAtStart();
    void otherWorkplacesTestsAppearWhileIdle();
    void reapplyingTheFilterShowsOtherWorkplacesTests();
    void aLostConnectionIsToldAndTheNextActionReconnects();

private:
    // A new database on the server with table Tests holding `rows`; its URI
    // through TCP, so the store is named 127.0.0.1/<database>.
    QString serverStore(const QList<TestRow> &rows, const QString &owner = {});

    std::unique_ptr<PostgresServer> server_;
    int databases_ = 0;
};

namespace {

const QString device = QStringLiteral("12345-A391");

// Tests within the window's date filter (the fixture's today is 1 March 2024).
QList<TestRow> tests(int first, int count)
{
    QList<TestRow> rows;
    for (int serial = first; serial < first + count; ++serial)
        rows.append(row(device, serial, dbfixture::at(2024, 2, 28, 8).addSecs(60 * serial)));
    return rows;
}

// Answers the modal dialogs as they come up, one step for each, in order.
class ModalScript : public QObject {
public:
    using Step = std::function<bool(QWidget *modal)>; // false: not this dialog yet

    explicit ModalScript(QList<Step> steps) : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == handled_ || steps_.isEmpty())
                return;
            if (steps_.first()(modal)) {
                handled_ = modal;
                steps_.removeFirst();
            }
        });
        timer_.start(20);
    }
    bool done() const { return steps_.isEmpty(); }

private:
    QList<Step> steps_;
    QTimer timer_;
    QPointer<QWidget> handled_;
};

// Picks a server (or a file) in the store dialog and clicks OK.
ModalScript::Step chooseStore(bool server, const QString &text)
{
    return [server, text](QWidget *modal) {
        auto *dialog = qobject_cast<StoreDialog *>(modal);
        if (!dialog)
            return false;
        (server ? dialog->ServerRadioButton : dialog->FileRadioButton)->click();
        (server ? dialog->ServerEdit : dialog->FileEdit)->setText(text);
        dialog->OkButton->click();
        // A refused address keeps the dialog up, and the test leaves it.
        if (dialog->isVisible())
            dialog->CancelButton->click();
        return true;
    };
}

// What the password dialog showed when it was answered.
struct PasswordAsked {
    bool asked = false;
    bool masked = false;
    QString refusal;
};

// Types the password into the password dialog, or cancels it when empty.
ModalScript::Step answerPassword(const QString &password, PasswordAsked *seen = nullptr)
{
    return [password, seen](QWidget *modal) {
        auto *dialog = qobject_cast<PasswordDialog *>(modal);
        if (!dialog)
            return false;
        if (seen) {
            seen->asked = true;
            seen->masked = dialog->PasswordEdit->echoMode() == QLineEdit::Password;
            seen->refusal = dialog->RefusalLabel->isVisible() ? dialog->RefusalLabel->text() : QString();
        }
        if (password.isEmpty()) {
            dialog->CancelButton->click();
        } else {
            dialog->PasswordEdit->setText(password);
            dialog->OkButton->click();
        }
        return true;
    };
}

QString storedSetting(const MainFormFixture &fixture, const QString &key)
{
    return fixture.settings()->value(QStringLiteral("Store/") + key).toString();
}

} // namespace

void TestStoreWindow::initTestCase()
{
    server_ = std::make_unique<PostgresServer>();
    QVERIFY2(server_->isRunning(), qPrintable(server_->error()));
    // Nothing of the environment may give a password the test does not.
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", "/nonexistent");
}

void TestStoreWindow::cleanupTestCase()
{
    server_.reset();
}

QString TestStoreWindow::serverStore(const QList<TestRow> &rows, const QString &owner)
{
    const QString name = QStringLiteral("store%1").arg(++databases_);
    if (!server_->createDatabase(name, owner))
        qFatal("%s", qPrintable(server_->error()));
    Database::create(server_->uri(name));
    if (!rows.isEmpty()) {
        Database database(server_->uri(name));
        database.open();
        teststore::store(database, device, rows);
    }
    if (!owner.isEmpty())
        server_->psql(name, QStringLiteral("ALTER TABLE Tests OWNER TO %1").arg(owner));
    return server_->tcpUri(name, owner.isEmpty() ? QStringLiteral("postgres") : owner);
}

void TestStoreWindow::switchesBetweenFileAndServer()
{
    const QString uri = serverStore(tests(100, 5));
    MainFormFixture fixture(tests(1, 3));
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    QCOMPARE(main.InfoStatusBar->storeName(), QStringLiteral("prom.mdb"));
    QCOMPARE(main.session().list().recordCount(), 3);
    main.TestsDBGridEh->setRowSelected(0, true);

    ModalScript toServer({chooseStore(true, uri)});
    main.StoreSpeedButton->click();
    QVERIFY(toServer.done());
    QCOMPARE(recorder.messages().size(), 0);
    QCOMPARE(main.session().list().recordCount(), 5);
    QCOMPARE(main.TestsDBGridEh->model()->rowCount(), 5);
    QCOMPARE(main.TestsDBGridEh->selectedCount(), 0);
    QCOMPARE(main.InfoStatusBar->storeName(), QStringLiteral("127.0.0.1/%1").arg(QStringLiteral("store%1").arg(databases_)));
    QCOMPARE(main.InfoStatusBar->panelText(0), QStringLiteral("Показано записей: 5"));
    QCOMPARE(main.DeviceComboBox->itemText(1), device);
    // Copies are of files only.
    QVERIFY(!main.BackupBitBtn->isEnabled());
    QVERIFY(!main.RestoreBitBtn->isEnabled());
    QCOMPARE(storedSetting(fixture, QStringLiteral("Kind")), QStringLiteral("Server"));
    QCOMPARE(storedSetting(fixture, QStringLiteral("Server")), uri);
    // The file is let go of: another program may take it now.
    {
        Database other(fixture.databasePath());
        other.open();
    }

    ModalScript toFile({chooseStore(false, fixture.databasePath())});
    main.StoreSpeedButton->click();
    QVERIFY(toFile.done());
    QCOMPARE(recorder.messages().size(), 0);
    QCOMPARE(main.session().list().recordCount(), 3);
    QCOMPARE(main.InfoStatusBar->storeName(), QStringLiteral("prom.mdb"));
    QVERIFY(main.BackupBitBtn->isEnabled());
    QVERIFY(main.RestoreBitBtn->isEnabled());
    QCOMPARE(storedSetting(fixture, QStringLiteral("Kind")), QStringLiteral("File"));
    // The server's address stays for the next time it is chosen.
    QCOMPARE(storedSetting(fixture, QStringLiteral("Server")), uri);
    main.close();
}

void TestStoreWindow::aStoreThatCannotBeOpenedKeepsTheOldOne_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("no server listening")
        << true << QStringLiteral("postgresql://postgres@127.0.0.1:1/promilog")
        << QStringLiteral("Не удалось подключиться к серверу базы данных 127.0.0.1/promilog");
    QTest::newRow("database without table Tests")
        << true << QStringLiteral("no-tests") << QStringLiteral("нет таблицы Tests");
    QTest::newRow("address libpq cannot read")
        << true << QStringLiteral("postgresql://[::1/promilog") << QStringLiteral("postgresql://[::1/promilog");
    QTest::newRow("a file name given as server")
        << true << QStringLiteral("prom.mdb") << QStringLiteral("Адрес сервера базы данных начинается с postgresql://");
    QTest::newRow("missing file") << false << QStringLiteral("/nonexistent/prom.mdb")
                                  << QStringLiteral("/nonexistent/prom.mdb");
}

void TestStoreWindow::aStoreThatCannotBeOpenedKeepsTheOldOne()
{
    QFETCH(bool, server);
    QFETCH(QString, text);
    QFETCH(QString, message);
    if (text == QLatin1StringView("no-tests")) {
        QVERIFY(server_->createDatabase(QStringLiteral("empty%1").arg(++databases_)));
        text = server_->tcpUri(QStringLiteral("empty%1").arg(databases_));
    }
    MainFormFixture fixture(tests(1, 3));
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    main.session().list().setRecNo(2);
    main.TestsDBGridEh->setRowSelected(2, true);

    ModalScript script({chooseStore(server, text)});
    main.StoreSpeedButton->click();
    QVERIFY(script.done());
    QCOMPARE(recorder.messages().size(), 1);
    QVERIFY2(recorder.messages().first().text.contains(message), qPrintable(recorder.messages().first().text));
    QCOMPARE(recorder.messages().first().icon, messages::Icon::Error);
    // Nothing changed: the same file, list, row and selection, and settings.
    QCOMPARE(main.InfoStatusBar->storeName(), QStringLiteral("prom.mdb"));
    QCOMPARE(main.session().database().path(), QFileInfo(fixture.databasePath()).absoluteFilePath());
    QCOMPARE(main.session().list().recordCount(), 3);
    QCOMPARE(main.session().list().recNo(), 2);
    QCOMPARE(main.TestsDBGridEh->selectedCount(), 1);
    QVERIFY(main.TestsDBGridEh->isRowSelected(2));
    QCOMPARE(storedSetting(fixture, QStringLiteral("Kind")), QString());
    // The file is still held by this window.
    Database other(fixture.databasePath());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, other.open());
    main.close();
}

void TestStoreWindow::aPasswordTypedIntoTheAddressIsNotKept()
{
    QVERIFY(server_->createRole(QStringLiteral("typist"), QStringLiteral("s3cret word")));
    const QString uri = serverStore(tests(100, 2), QStringLiteral("typist"));
    QString withPassword = uri;
    withPassword.replace(QStringLiteral("typist@"), QStringLiteral("typist:s3cret%20word@"));
    MainFormFixture fixture(tests(1, 3));
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();

    ModalScript script({chooseStore(true, withPassword + QStringLiteral("?connect_timeout=5"))});
    main.StoreSpeedButton->click();
    QVERIFY(script.done());
    // Told once, then connected with it.
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages().first().icon, messages::Icon::Information);
    QCOMPARE(main.session().list().recordCount(), 2);
    QCOMPARE(storedSetting(fixture, QStringLiteral("Server")), uri + QStringLiteral("?connect_timeout=5"));
    QFile settings(fixture.settingsPath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray kept = settings.readAll();
    QVERIFY(!kept.contains("s3cret"));
    main.close();
}

void TestStoreWindow::thePasswordIsAskedFor()
{
    QVERIFY(server_->createRole(QStringLiteral("asked"), QStringLiteral("right one")));
    const QString uri = serverStore(tests(100, 4), QStringLiteral("asked"));
    MainFormFixture fixture(tests(1, 3));
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();

    PasswordAsked first;
    PasswordAsked second;
    ModalScript script({chooseStore(true, uri), answerPassword(QStringLiteral("wrong one"), &first),
                        answerPassword(QStringLiteral("right one"), &second)});
    main.StoreSpeedButton->click();
    QVERIFY(script.done());
    QCOMPARE(recorder.messages().size(), 0);
    QVERIFY(first.asked && first.masked);
    QCOMPARE(first.refusal, QString());
    QVERIFY(second.asked && second.masked);
    QVERIFY2(second.refusal.contains(QStringLiteral("не принял")), qPrintable(second.refusal));
    QCOMPARE(main.session().list().recordCount(), 4);
    QFile settings(fixture.settingsPath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(!settings.readAll().contains("right one"));
    main.close();
}

void TestStoreWindow::cancellingThePasswordKeepsTheOldStore()
{
    QVERIFY(server_->createRole(QStringLiteral("cancelled"), QStringLiteral("never typed")));
    const QString uri = serverStore(tests(100, 4), QStringLiteral("cancelled"));
    MainFormFixture fixture(tests(1, 3));
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();

    ModalScript script({chooseStore(true, uri), answerPassword(QString())});
    main.StoreSpeedButton->click();
    QVERIFY(script.done());
    QCOMPARE(recorder.messages().size(), 1);
    QVERIFY2(recorder.messages().first().text.contains(QStringLiteral("пароль")),
             qPrintable(recorder.messages().first().text));
    QCOMPARE(main.session().list().recordCount(), 3);
    QCOMPARE(main.InfoStatusBar->storeName(), QStringLiteral("prom.mdb"));
    main.close();
}

// The settings name a server whose user needs a password: the window asks
// for it before it lists, and the list opens on the server.
void TestStoreWindow::thePasswordIsAskedForAtStart()
{
    QVERIFY(server_->createRole(QStringLiteral("starter"), QStringLiteral("at start")));
    const QString uri = serverStore(tests(100, 2), QStringLiteral("starter"));
    MainFormFixture fixture;
    fixture.store = uri;
    testsupport::MessageRecorder recorder;
    PasswordAsked asked;
    ModalScript script({answerPassword(QStringLiteral("at start"), &asked)});
    QVERIFY(fixture.show());
    QVERIFY(script.done());
    QVERIFY(asked.masked);
    QCOMPARE(asked.refusal, QString());
    QCOMPARE(recorder.messages().size(), 0);
    TMainForm &main = fixture.window();
    QCOMPARE(main.session().list().recordCount(), 2);
    QCOMPARE(main.DeviceComboBox->count(), 2);
    main.close();
}

void TestStoreWindow::otherWorkplacesTestsAppearWhileIdle()
{
    const QString uri = serverStore(tests(100, 6));
    MainFormFixture fixture;
    fixture.store = uri;
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    TestGrid *grid = main.TestsDBGridEh;
    QCOMPARE(main.session().list().recordCount(), 6);
    QCOMPARE(main.InfoStatusBar->storeName(), QStringLiteral("127.0.0.1/store%1").arg(databases_));
    main.session().list().setRecNo(4);
    const qint64 current = main.session().list().bookmark(3);
    grid->setRowSelected(1, true);
    grid->setRowSelected(5, true);
    const QList<qint64> chosen = grid->selectedBookmarks();

    // Another workplace on the same server stores tests of the instrument.
    workplace::Session other(uri);
    other.openDatabase();
    const teststore::Counts counts = teststore::store(other.database(), device, tests(200, 3));
    QCOMPARE(counts.added, 3);
    QTRY_COMPARE_WITH_TIMEOUT(main.session().list().recordCount(), 9, 5000);
    QCOMPARE(grid->model()->rowCount(), 9);
    QCOMPARE(main.session().list().bookmark(main.session().list().recNo() - 1), current);
    QCOMPARE(grid->selectedBookmarks(), chosen);
    QCOMPARE(main.InfoStatusBar->panelText(0), QStringLiteral("Показано записей: 9"));

    // A test of a new instrument joins the instrument list, the entry shown
    // staying as it was.
    teststore::store(other.database(), QStringLiteral("00007-A391"), tests(300, 1));
    QTRY_COMPARE_WITH_TIMEOUT(main.DeviceComboBox->count(), 3, 5000);
    QCOMPARE(main.DeviceComboBox->currentIndex(), 0);

    // While a dialog is open the list stays as it is, and follows when it
    // closes.
    int whileOpen = -1;
    QTimer::singleShot(0, &main, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        teststore::store(other.database(), device, tests(400, 2));
        QTest::qWait(1500);
        whileOpen = main.session().list().recordCount();
        if (dialog)
            dialog->close();
    });
    main.NumberSpeedButton->click();
    QCOMPARE(whileOpen, 10);
    QTRY_COMPARE_WITH_TIMEOUT(main.session().list().recordCount(), 12, 5000);
    QCOMPARE(recorder.messages().size(), 0);
    main.close();
}

void TestStoreWindow::reapplyingTheFilterShowsOtherWorkplacesTests()
{
    const QString uri = serverStore(tests(100, 2));
    MainFormFixture fixture;
    fixture.store = uri;
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    // Its notices unheard, as behind a pool that drops them.
    main.session().database().setChangedElsewhere({});
    main.session().database().close();
    main.session().list().open();
    main.session().list().setRecNo(2);
    const qint64 current = main.session().list().bookmark(1);

    Database other(uri);
    other.open();
    teststore::store(other, device, tests(200, 1));
    // The date picker's calendar closed on the same dates: the same filter.
    main.DateChange();
    QCOMPARE(main.session().list().recordCount(), 3);
    QCOMPARE(main.session().list().bookmark(main.session().list().recNo() - 1), current);
    main.close();
}

void TestStoreWindow::aLostConnectionIsToldAndTheNextActionReconnects()
{
    const QString uri = serverStore(tests(100, 3));
    MainFormFixture fixture;
    fixture.store = uri;
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    QCOMPARE(main.session().list().recordCount(), 3);

    // The server goes while the window is idle: nothing is said until the
    // operator does something, and nothing is logged meanwhile.
    QVERIFY2(server_->stop(), qPrintable(server_->error()));
    QTest::qWait(1500);
    QCOMPARE(recorder.messages().size(), 0);
    main.FilterSpeedButton->click();
    QCOMPARE(recorder.messages().size(), 1);
    QVERIFY2(recorder.messages().first().text.contains(QStringLiteral("127.0.0.1/store%1").arg(databases_)),
             qPrintable(recorder.messages().first().text));

    // Back again: the next action connects afresh and lists the tests.
    QVERIFY2(server_->start(), qPrintable(server_->error()));
    main.FilterSpeedButton->click();
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(main.session().list().recordCount(), 3);
    // And hears other workplaces again.
    Database other(uri);
    other.open();
    teststore::store(other, device, tests(200, 1));
    QTRY_COMPARE_WITH_TIMEOUT(main.session().list().recordCount(), 4, 5000);
    main.close();
}

PROMILOG_TEST_MAIN(TestStoreWindow)
#include "tst_store_window.moc"

#include "database/Database.h"
#include "database/TestStore.h"

#include "DatabaseFixture.h"
#include "PostgresServer.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <memory>

using dbfixture::row;

// promilog-cli on a store kept on a PostgreSQL server, given as --db URI.
class TestServerCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void createDbOnceOnly();
    void listGivesWhatTheFileGives_data();
    void listGivesWhatTheFileGives();

private:
    using Run = testsupport::ProgramRun;
    Run cli(const QStringList &args);
    std::unique_ptr<PostgresServer> server_;
    QTemporaryDir dir_;
    QString file_;
    QString uri_;
};

TestServerCli::Run TestServerCli::cli(const QStringList &args)
{
    return testsupport::runProgram(testsupport::binDir() + QStringLiteral("/promilog-cli"), args);
}

void TestServerCli::initTestCase()
{
    server_ = std::make_unique<PostgresServer>();
    QVERIFY2(server_->isRunning(), qPrintable(server_->error()));

    // The same tests in a file and on the server, instrument numbers in
    // either letter case, an apostrophe, a test number 0 the list leaves out.
    const QList<TestRow> rows{
        row(QStringLiteral("200-A391"), 2, QStringLiteral("2016-05-12 00:00:00"), 0, QStringLiteral("0.000"), QStringLiteral("Авто")),
        row(QStringLiteral("123-a391"), 7, QStringLiteral("2016-05-19 00:00:00"), 1, QStringLiteral("0.412"), QStringLiteral("Ручной")),
        row(QStringLiteral("123-A391"), 3, QStringLiteral("2016-05-18 23:59:59"), 1, QStringLiteral("0.100"), QStringLiteral("Авто")),
        row(QStringLiteral("123-A391"), 0, QStringLiteral("2016-05-15 10:00:00")),
        row(QStringLiteral("12'3-A391"), 1, QStringLiteral("2016-05-11 23:59:59"), 5, QString(), QStringLiteral("Отказ")),
        row(QStringLiteral("_9-A391"), 4, QStringLiteral("2016-05-13 08:00:00"), 0, QStringLiteral("0.050"), QString()),
    };
    file_ = dir_.filePath(QStringLiteral("prom.mdb"));
    dbfixture::createWith(file_, rows);
    QVERIFY2(server_->createDatabase(QStringLiteral("listed")), qPrintable(server_->error()));
    uri_ = server_->uri(QStringLiteral("listed"));
    Database::create(uri_);
    Database server(uri_);
    for (const TestRow &test : rows)
        QCOMPARE(teststore::store(server, test.deviceId, {test}).added, 1);
}

void TestServerCli::cleanupTestCase()
{
    server_.reset();
}

// The second create-db finds Tests with a test in it and leaves it so.
void TestServerCli::createDbOnceOnly()
{
    QVERIFY2(server_->createDatabase(QStringLiteral("shared")), qPrintable(server_->error()));
    const QString uri = server_->uri(QStringLiteral("shared"));
    const Run made = cli({QStringLiteral("create-db"), uri});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    bool ok = false;
    server_->psql(QStringLiteral("shared"), QStringLiteral("INSERT INTO Tests (DeviceID, SerialNo) VALUES ('1-A', 1)"), &ok);
    QVERIFY2(ok, qPrintable(server_->error()));

    const Run again = cli({QStringLiteral("create-db"), uri});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.err, QStringLiteral("В базе данных %1/shared уже есть таблица Tests\n").arg(server_->socketDir()));
    QCOMPARE(server_->psql(QStringLiteral("shared"), QStringLiteral("SELECT count(*) FROM Tests")), QStringLiteral("1"));

    const Run noServer = cli({QStringLiteral("create-db"), QStringLiteral("postgresql://[::1")});
    QCOMPARE(noServer.exitCode, 1);
    QVERIFY2(noServer.err.startsWith(QStringLiteral("Неверный адрес сервера базы данных postgresql://[::1: ")),
             qPrintable(noServer.err));
}

void TestServerCli::listGivesWhatTheFileGives_data()
{
    QTest::addColumn<QStringList>("filter");
    QTest::newRow("everything") << QStringList{};
    QTest::newRow("dates") << QStringList{"--from", "2016-05-12", "--to", "2016-05-18"};
    QTest::newRow("one instrument, other letter case") << QStringList{"--device", "123-a391"};
    QTest::newRow("instrument with an apostrophe") << QStringList{"--device", "12'3-A391"};
    QTest::newRow("instrument and dates") << QStringList{"--device", "123-A391", "--from", "2016-05-19", "--to",
                                                         "2016-05-19"};
}

// Same filter, same rows in the same order, shown the same way.
void TestServerCli::listGivesWhatTheFileGives()
{
    QFETCH(QStringList, filter);
    const Run fromFile = cli(QStringList{QStringLiteral("list"), QStringLiteral("--db"), file_} + filter);
    QVERIFY2(fromFile.exitCode == 0, qPrintable(fromFile.err));
    const Run fromServer = cli(QStringList{QStringLiteral("list"), QStringLiteral("--db"), uri_} + filter);
    QVERIFY2(fromServer.exitCode == 0, qPrintable(fromServer.err));
    QVERIFY(!fromFile.out.isEmpty());
    QCOMPARE(fromServer.out, fromFile.out);
}

PROMILOG_TEST_MAIN(TestServerCli)
#include "tst_server_cli.moc"

#include "PostgresServer.h"
#include "TestSupport.h"

#include <memory>

// promilog-cli on a store kept on a PostgreSQL server, given as --db URI.
class TestServerCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void createDbOnceOnly();

private:
    using Run = testsupport::ProgramRun;
    Run cli(const QStringList &args);
    std::unique_ptr<PostgresServer> server_;
};

TestServerCli::Run TestServerCli::cli(const QStringList &args)
{
    return testsupport::runProgram(testsupport::binDir() + QStringLiteral("/promilog-cli"), args);
}

void TestServerCli::initTestCase()
{
    server_ = std::make_unique<PostgresServer>();
    QVERIFY2(server_->isRunning(), qPrintable(server_->error()));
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

PROMILOG_TEST_MAIN(TestServerCli)
#include "tst_server_cli.moc"

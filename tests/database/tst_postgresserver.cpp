/*
 * Starts a PostgresServer in each test, asserts isRunning with error() as the message, and then
 * probes the server from outside. selectOne connects through Qt's QPSQL driver and runs SELECT 1.
 * psql runs statements by URI or database name. The server process is found through postmaster.pid
 * and /proc. Cleanup is checked both when the object leaves scope and after a child program that
 * owned a server has ended.
 */
#include "PostgresServer.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <unistd.h>

// The private server that the tests of the server store run against: it must
// start as root too, keep passwords meaningful, survive a restart, and leave
// nothing behind, even when the test process dies.
class TestPostgresServer : public QObject {
    Q_OBJECT
private slots:
    void answersOverSocketAndTcp_data();
    void answersOverSocketAndTcp();
    void runsUnprivileged();
    void roleNeedsItsPassword();
    void restartKeepsData();
    void removedAtTheEnd();
    void removedWhenTheTestDies();
};

namespace {

// A braced {host} logs in as postgres with an empty password; the other members default to exactly
// that.
struct Login {
    QString host;
    QString user = QStringLiteral("postgres");
    QString password;
};

// SELECT 1 through Qt's driver; the error text when it fails.
QString selectOne(const PostgresServer &server, const QString &database, const Login &login)
{
    // The connection name is reused on every call, so it must be removed before the next
    // addDatabase.
    const QString name = QStringLiteral("probe");
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(login.host);
        db.setPort(server.port());
        db.setDatabaseName(database);
        db.setUserName(login.user);
        db.setPassword(login.password);
        // Records the first failure in order: open, then exec or a missing row, then a value other
        // than 1. An empty result means the probe succeeded.
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT 1")) || !query.next())
                failure = query.lastError().text();
            else if (query.value(0).toInt() != 1)
                failure = QStringLiteral("SELECT 1 gave ") + query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}

qint64 serverPid(const PostgresServer &server)
{
    // The first line of postmaster.pid is the server's process id; the result is 0 when the file
    // cannot be opened.
    QFile pidFile(server.socketDir() + QStringLiteral("/data/postmaster.pid"));
    return pidFile.open(QIODevice::ReadOnly) ? pidFile.readLine().trimmed().toLongLong() : 0;
}

// A process that has ended but not been reaped yet counts as gone.
bool processExists(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A /proc entry that cannot be opened means no such process, and state Z marks a zombie, so
    // both count as gone.
    return status.open(QIODevice::ReadOnly) && !status.readAll().contains("\nState:\tZ");
}

// Waits until neither the folder nor the server process is left.
bool goneWithin(const QString &folder, qint64 pid, int ms)
{
    QDeadlineTimer deadline(ms);
    // Polls every 50 ms and returns false once the deadline passes with either one still present.
    while (QFile::exists(folder) || processExists(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

void TestPostgresServer::answersOverSocketAndTcp_data()
{
    QTest::addColumn<bool>("overTcp");
    QTest::newRow("unix socket") << false;
    QTest::newRow("tcp on 127.0.0.1") << true;
}

// The URIs name the database in the server's own terms, so an apostrophe or
// a semicolon in its name must arrive intact.
void TestPostgresServer::answersOverSocketAndTcp()
{
    QFETCH(bool, overTcp);
    PostgresServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    const QString database = QStringLiteral("it's; promilog");
    QVERIFY2(server.createDatabase(database), qPrintable(server.error()));
    const QString host = overTcp ? QStringLiteral("127.0.0.1") : server.socketDir();
    const QString failure = selectOne(server, database, {host});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const QString uri = overTcp ? server.tcpUri(database) : server.uri(database);
    bool ok = false;
    const QString reached = server.psql(
        uri, QStringLiteral("SELECT current_database() || '|' || coalesce(inet_server_port()::text, 'socket')"), &ok);
    QVERIFY2(ok, qPrintable(uri + QLatin1Char(' ') + server.error()));
    QCOMPARE(reached, database + QLatin1Char('|') + (overTcp ? QString::number(server.port()) : QStringLiteral("socket")));
}

void TestPostgresServer::runsUnprivileged()
{
    PostgresServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    QFile status(QStringLiteral("/proc/%1/status").arg(serverPid(server)));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(status.readAll());
    const qsizetype at = text.indexOf(QStringLiteral("\nUid:\t"));
    QVERIFY(at >= 0);
    // Six characters skip the newline, Uid:, tab label; the first tab-separated field after it is
    // the real user id.
    const uint serverUid = text.mid(at + 6).section(QLatin1Char('\t'), 0, 0).toUInt();
    // Started as root, the server must run as another user and its folder must belong to postgres;
    // otherwise it runs as the test's own user.
    if (geteuid() == 0) {
        QVERIFY(serverUid != 0);
        QCOMPARE(QFileInfo(server.socketDir()).owner(), QStringLiteral("postgres"));
    } else {
        QCOMPARE(serverUid, uint(geteuid()));
    }
}

void TestPostgresServer::roleNeedsItsPassword()
{
    PostgresServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    QVERIFY2(server.createRole(QStringLiteral("operator"), QStringLiteral("it's; secret")), qPrintable(server.error()));
    QVERIFY2(server.createDatabase(QStringLiteral("shared"), QStringLiteral("operator")), qPrintable(server.error()));
    // No password and a wrong password both fail, so this role's connections are really checked;
    // the right password, with its apostrophe and semicolon, then succeeds.
    QVERIFY(!selectOne(server, QStringLiteral("shared"), {server.socketDir(), QStringLiteral("operator")}).isEmpty());
    QVERIFY(!selectOne(server, QStringLiteral("shared"), {server.socketDir(), QStringLiteral("operator"), QStringLiteral("wrong")})
                 .isEmpty());
    const QString failure
        = selectOne(server, QStringLiteral("shared"), {server.socketDir(), QStringLiteral("operator"), QStringLiteral("it's; secret")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestPostgresServer::restartKeepsData()
{
    PostgresServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    bool ok = false;
    server.psql(QStringLiteral("postgres"), QStringLiteral("CREATE TABLE kept (n int); INSERT INTO kept VALUES (7)"), &ok);
    QVERIFY2(ok, qPrintable(server.error()));
    const int port = server.port();
    QVERIFY2(server.stop(), qPrintable(server.error()));
    QVERIFY(!server.isRunning());
    // After stop, a connection attempt must fail.
    QVERIFY(!selectOne(server, QStringLiteral("postgres"), {server.socketDir()}).isEmpty());
    QVERIFY2(server.start(), qPrintable(server.error()));
    // The restarted server keeps its port and the table written before the stop.
    QCOMPARE(server.port(), port);
    QCOMPARE(server.psql(QStringLiteral("postgres"), QStringLiteral("SELECT n FROM kept")), QStringLiteral("7"));
}

void TestPostgresServer::removedAtTheEnd()
{
    QString folder;
    qint64 pid = 0;
    {
        PostgresServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        folder = server.socketDir();
        pid = serverPid(server);
        QVERIFY(pid > 0 && processExists(pid));
    }
    // The folder must be gone as soon as the destructor returns.
    QVERIFY(!QFile::exists(folder));
    // The server removes its pid file a moment before its process ends.
    QVERIFY(goneWithin(folder, pid, 5000));
}

void TestPostgresServer::removedWhenTheTestDies()
{
    const testsupport::ProgramRun run
        = testsupport::runProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/postgres_server_child"), {});
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() == 2, qPrintable(run.out + run.err));
    QCOMPARE(run.exitCode, -1);
    const qint64 pid = lines.at(1).toLongLong();
    QVERIFY(pid > 0);
    // Gives the orphaned server up to 20 s to vanish along with its folder.
    QVERIFY2(goneWithin(lines.at(0), pid, 20000), qPrintable(lines.at(0)));
}

PROMILOG_TEST_MAIN(TestPostgresServer)
#include "tst_postgresserver.moc"

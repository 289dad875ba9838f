#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/ListQuery.h"
#include "database/ListReader.h"
#include "database/ListStatement.h"
#include "database/ScratchQuery.h"
#include "database/StoreLocation.h"
#include "database/TestStore.h"
#include "workplace/DatabaseWording.h"

#include "DatabaseFixture.h"
#include "PostgresServer.h"
#include "StoreChildRows.h"
#include "TestSupport.h"

#include <QProcess>

#include <memory>

using dbfixture::row;

Q_DECLARE_METATYPE(DatabaseError::Kind)

// The test store on a PostgreSQL server: naming it, creating and opening it,
// and storing into it from one workplace or several at once. Every case runs
// against a private server of its own making.
class TestServerStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void locationIsRead_data();
    void locationIsRead();
    void badUriIsRefused();
    void textLeavesThePasswordOut_data();
    void textLeavesThePasswordOut();
    void createMakesTheSchemaOnce();
    void databaseNameWithQuotesAndSemicolons_data();
    void databaseNameWithQuotesAndSemicolons();
    void openSaysWhatIsWrong_data();
    void openSaysWhatIsWrong();
    void storingTwiceAddsNothing();
    void aReaderCannotStore();
    void twoProcessesStoreOneInstrument();
    void serverStoppedWhileStoring();
    void listOrdersFindsAndDeletes();
    void scratchStatementsSpeakTheServersSql_data();
    void scratchStatementsSpeakTheServersSql();

private:
    // A new database with table Tests; its URI.
    QString freshStore();
    int count(const QString &uri, const QString &condition = QStringLiteral("true"));

    std::unique_ptr<PostgresServer> server_;
    int databases_ = 0;
};

namespace {

TestRow test(int serial, const QString &when)
{
    return row(QString(), serial, when, 1, QStringLiteral("0.412"), QStringLiteral("Авто"));
}

QString databaseOf(const QString &uri)
{
    return uri.section(QLatin1Char('/'), -1);
}

} // namespace

void TestServerStore::initTestCase()
{
    testsupport::failOnLoggedErrors();
    server_ = std::make_unique<PostgresServer>();
    QVERIFY2(server_->isRunning(), qPrintable(server_->error()));
}

void TestServerStore::cleanupTestCase()
{
    server_.reset();
}

QString TestServerStore::freshStore()
{
    const QString name = QStringLiteral("store%1").arg(++databases_);
    if (!server_->createDatabase(name))
        qFatal("%s", qPrintable(server_->error()));
    const QString uri = server_->uri(name);
    Database::create(uri);
    return uri;
}

int TestServerStore::count(const QString &uri, const QString &condition)
{
    return server_->psql(QUrl::fromPercentEncoding(databaseOf(uri).toUtf8()),
                         QStringLiteral("SELECT count(*) FROM Tests WHERE ") + condition)
        .toInt();
}

void TestServerStore::locationIsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");

    QTest::newRow("file") << QStringLiteral("/srv/data/prom.mdb") << false << QStringLiteral("prom.mdb") << QString()
                          << QString();
    QTest::newRow("file named like a scheme") << QStringLiteral("postgresql.mdb") << false
                                              << QStringLiteral("postgresql.mdb") << QString() << QString();
    QTest::newRow("server") << QStringLiteral("postgresql://operator@db.example.org/promilog") << true
                            << QStringLiteral("db.example.org/promilog") << QStringLiteral("promilog")
                            << QStringLiteral("operator");
    QTest::newRow("short scheme, port, options")
        << QStringLiteral("postgres://db.example.org:6543/promilog?sslmode=require") << true
        << QStringLiteral("db.example.org/promilog") << QStringLiteral("promilog") << QString();
    QTest::newRow("no host: the local server") << QStringLiteral("postgresql:///promilog") << true
                                               << QStringLiteral("localhost/promilog") << QStringLiteral("promilog")
                                               << QString();
    QTest::newRow("no database: the user's") << QStringLiteral("postgresql://operator@db") << true
                                             << QStringLiteral("db/operator") << QString()
                                             << QStringLiteral("operator");
    QTest::newRow("escapes") << QStringLiteral("postgresql://op%40x@%2Ftmp%2Fpg/it%27s%3B%20db") << true
                             << QStringLiteral("/tmp/pg/it's; db") << QStringLiteral("it's; db")
                             << QStringLiteral("op@x");
}

void TestServerStore::locationIsRead()
{
    QFETCH(QString, text);
    QFETCH(bool, server);
    QFETCH(QString, name);
    QFETCH(QString, database);
    QFETCH(QString, user);
    const StoreLocation location(text);
    QCOMPARE(location.isServer(), server);
    QCOMPARE(location.name(), name);
    QCOMPARE(location.option(QStringLiteral("dbname")), database);
    QCOMPARE(location.option(QStringLiteral("user")), user);
    QCOMPARE(location.path().isEmpty(), server);
}

void TestServerStore::textLeavesThePasswordOut_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("password");

    QTest::newRow("none") << QStringLiteral("postgresql://operator@db.example.org/promilog")
                          << QStringLiteral("postgresql://operator@db.example.org/promilog") << QString();
    QTest::newRow("in the user part") << QStringLiteral("postgresql://operator:p%40ss@db.example.org:5433/promilog")
                                      << QStringLiteral("postgresql://operator@db.example.org:5433/promilog")
                                      << QStringLiteral("p@ss");
    QTest::newRow("as a parameter")
        << QStringLiteral("postgres://db.example.org/promilog?sslmode=require&password=x&connect_timeout=3")
        << QStringLiteral("postgres://db.example.org/promilog?sslmode=require&connect_timeout=3") << QStringLiteral("x");
    QTest::newRow("the only parameter") << QStringLiteral("postgresql:///promilog?password=secret")
                                        << QStringLiteral("postgresql:///promilog") << QStringLiteral("secret");
    QTest::newRow("socket folder as host")
        << QStringLiteral("postgresql://me:pw@%2Fvar%2Frun%2Fpostgresql/promilog")
        << QStringLiteral("postgresql://me@%2Fvar%2Frun%2Fpostgresql/promilog") << QStringLiteral("pw");
}

// A password typed into the address is used for connecting but never shown
// or kept: the text the settings keep has none, and libpq reads the same
// server from it.
void TestServerStore::textLeavesThePasswordOut()
{
    QFETCH(QString, uri);
    QFETCH(QString, text);
    QFETCH(QString, password);
    const StoreLocation location(uri);
    QCOMPARE(location.text(), text);
    QCOMPARE(location.password(), password);
    QCOMPARE(location.passwordGiven(), !password.isEmpty());
    const StoreLocation again(location.text());
    QCOMPARE(again.options(), location.options());
    QCOMPARE(again.password(), QString());
}

void TestServerStore::badUriIsRefused()
{
    try {
        const StoreLocation location(QStringLiteral("postgresql://[::1/promilog"));
        QFAIL("a broken URI was taken");
    } catch (const DatabaseError &e) {
        QVERIFY2(workplace::message(e).startsWith(QStringLiteral("Неверный адрес сервера базы данных postgresql://[::1/promilog: ")),
                 qPrintable(workplace::message(e)));
    }
    // The password is for connecting and is kept apart from what could be
    // shown or stored.
    const StoreLocation withPassword(QStringLiteral("postgresql://operator:s3cret@db/promilog"));
    QCOMPARE(withPassword.password(), QStringLiteral("s3cret"));
    for (const auto &[keyword, value] : withPassword.options())
        QVERIFY2(!value.contains(QStringLiteral("s3cret")), qPrintable(keyword));
}

void TestServerStore::createMakesTheSchemaOnce()
{
    const QString uri = freshStore();
    const QString database = databaseOf(uri);
    QCOMPARE(server_->psql(database, QStringLiteral("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes"
                                                    " WHERE tablename = 'tests'")),
             QStringLiteral("tests_pkey,testsdatetime,testsdeviceserial"));
    server_->psql(database, QStringLiteral("INSERT INTO Tests (DeviceID, SerialNo) VALUES ('1-A', 1)"));
    try {
        Database::create(uri);
        QFAIL("a database holding Tests was created again");
    } catch (const DatabaseError &e) {
        QCOMPARE(workplace::message(e), QStringLiteral("В базе данных %1/%2 уже есть таблица Tests").arg(server_->socketDir(), database));
    }
    QCOMPARE(count(uri), 1);
}

void TestServerStore::databaseNameWithQuotesAndSemicolons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("escaped"); // percent-escaped in the URI, or written as is
    QTest::newRow("apostrophe, escaped") << QStringLiteral("it's") << true;
    QTest::newRow("apostrophe, as is") << QStringLiteral("o'brien") << false;
    QTest::newRow("semicolon and space") << QStringLiteral("a; b") << true;
    QTest::newRow("quote, backslash, semicolon") << QStringLiteral("x';\\y") << true;
}

// The name reaches the server whole: nothing in it can end the value and add
// a keyword of its own to the connection.
void TestServerStore::databaseNameWithQuotesAndSemicolons()
{
    QFETCH(QString, name);
    QFETCH(bool, escaped);
    QVERIFY2(server_->createDatabase(name), qPrintable(server_->error()));
    const QString uri = escaped ? server_->uri(name) : server_->uri(QString()) + name;
    Database::create(uri);
    Database database(uri);
    database.open();
    QCOMPARE(teststore::store(database, QStringLiteral("7-A"), {test(1, QStringLiteral("2020-01-02 03:04:05"))}).added,
             1);
    bool ok = false;
    QCOMPARE(server_->psql(name, QStringLiteral("SELECT current_database() || ':' || count(*) FROM Tests"), &ok),
             name + QStringLiteral(":1"));
    QVERIFY2(ok, qPrintable(server_->error()));
}

void TestServerStore::openSaysWhatIsWrong_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<DatabaseError::Kind>("kind"); // the password dialog is offered on ServerPasswordMissing alone
    QTest::addColumn<QString>("expected"); // the message's start, %1 the server's name

    using Kind = DatabaseError::Kind;
    QTest::newRow("no table Tests") << QStringLiteral("empty") << QString() << QString() << Kind::ServerLacksTests
                                    << QStringLiteral("Не удалось открыть базу данных %1: на сервере нет таблицы "
                                                      "Tests с нужными полями");
    QTest::newRow("no such database") << QStringLiteral("nosuch") << QString() << QString() << Kind::ServerUnreachable
                                      << QStringLiteral("Не удалось подключиться к серверу базы данных %1: ");
    QTest::newRow("password needed, none known")
        << QStringLiteral("empty") << QStringLiteral("operator") << QString() << Kind::ServerPasswordMissing
        << QStringLiteral("Сервер базы данных %1 требует пароль, а он не задан");
    QTest::newRow("wrong password") << QStringLiteral("empty") << QStringLiteral("operator")
                                    << QStringLiteral("wrong") << Kind::ServerLoginRefused
                                    << QStringLiteral("Сервер базы данных %1 не принял вход: неверное имя "
                                                      "пользователя или пароль");
}

void TestServerStore::openSaysWhatIsWrong()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(DatabaseError::Kind, kind);
    QFETCH(QString, expected);
    server_->createDatabase(QStringLiteral("empty"));
    server_->createRole(QStringLiteral("operator"), QStringLiteral("right"));
    QString uri = server_->tcpUri(database, user.isEmpty() ? QStringLiteral("postgres") : user);
    if (!password.isEmpty())
        uri.replace(QStringLiteral("@"), QLatin1Char(':') + password + QLatin1Char('@'));
    QTemporaryDir home;
    qputenv("PGPASSFILE", home.filePath(QStringLiteral("none")).toUtf8());
    Database store(uri);
    try {
        store.open();
        QFAIL("opened");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.kind(), kind);
        QVERIFY2(workplace::message(e).startsWith(expected.arg(QStringLiteral("127.0.0.1/") + database)), qPrintable(workplace::message(e)));
    }
    QVERIFY(!store.isOpen());
    qunsetenv("PGPASSFILE");
}

void TestServerStore::storingTwiceAddsNothing()
{
    const QString uri = freshStore();
    Database database(uri);
    const QList<TestRow> download{test(1, QStringLiteral("2016-05-17 09:05:07")),
                                  test(2, QStringLiteral("2016-05-17 09:06:00")),
                                  test(2, QStringLiteral("2016-05-17 09:06:00")),
                                  test(3, QString())};
    const teststore::Counts first = teststore::store(database, QStringLiteral("123-A391"), download);
    QCOMPARE(first.loaded, 4);
    QCOMPARE(first.added, 2);
    // The instrument number compares without regard to case, as in the file.
    const teststore::Counts second = teststore::store(database, QStringLiteral("123-a391"), download);
    QCOMPARE(second.loaded, 4);
    QCOMPARE(second.added, 0);
    const teststore::Counts other = teststore::store(database, QStringLiteral("124-A391"), download);
    QCOMPARE(other.added, 2);
    QCOMPARE(count(uri), 4);
    QCOMPARE(count(uri, QStringLiteral("DeviceID = '123-A391' AND DateTime = '2016-05-17 09:05:07'")), 1);
    teststore::checkWritable(database);
}

// A user who may only read is told so before a download is stored (the load
// window checks first), and the message names the server, not a file path.
void TestServerStore::aReaderCannotStore()
{
    const QString uri = freshStore();
    const QString database = databaseOf(uri);
    QVERIFY2(server_->createRole(QStringLiteral("reader"), QStringLiteral("secret")), qPrintable(server_->error()));
    bool ok = false;
    server_->psql(database, QStringLiteral("GRANT SELECT ON Tests TO reader"), &ok);
    QVERIFY2(ok, qPrintable(server_->error()));
    Database store(server_->uri(database, QStringLiteral("reader")).replace(QStringLiteral("reader@"),
                                                                          QStringLiteral("reader:secret@")));
    store.open();
    try {
        teststore::checkWritable(store);
        QFAIL("a user who may only read was let write");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.kind(), DatabaseError::Kind::ServerReadOnly);
        QCOMPARE(workplace::message(e),
                 QStringLiteral("База данных %1/%2 открыта только для чтения").arg(server_->socketDir(), database));
    }
    QCOMPARE(count(uri), 0);
}

// Both store the same download at the same moment; the lock per instrument
// lets each test in once, and what the two say they added is what is there.
void TestServerStore::twoProcessesStoreOneInstrument()
{
    const QString uri = freshStore();
    constexpr int tests = 2000;
    // Into files: a child blocked on a full pipe while it holds the lock
    // would hold the other back too.
    QTemporaryDir outputs;
    QProcess children[2];
    for (QProcess &child : children) {
        child.setStandardOutputFile(outputs.filePath(QString::number(&child - children)));
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_child"),
                    {uri, QString::number(tests)});
        QVERIFY(child.waitForStarted());
    }
    int added = 0;
    for (QProcess &child : children) {
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QFile output(outputs.filePath(QString::number(&child - children)));
        QVERIFY(output.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = output.readAll().trimmed().split('\n');
        QVERIFY(lines.last().startsWith("added "));
        added += lines.last().mid(6).toInt();
    }
    QCOMPARE(added, tests);
    QCOMPARE(count(uri), tests);
    QCOMPARE(server_->psql(databaseOf(uri), QStringLiteral("SELECT count(DISTINCT (SerialNo, DateTime)) FROM Tests")),
             QString::number(tests));
}

// The server goes away in the middle of a download: the batch in flight is
// not there, the message names the server, and once it is back the same
// store (reconnecting by itself) adds exactly what is missing.
void TestServerStore::serverStoppedWhileStoring()
{
    const QString uri = freshStore();
    Database database(uri);
    database.open();
    constexpr int tests = 1000;
    constexpr int batch = storechild::batchRows;
    constexpr int stopAt = 2 * batch + 100;
    const QList<TestRow> download = storechild::download(tests);
    bool stopped = false;
    try {
        const auto stopServer = [&](const teststore::Counts &soFar) {
            if (soFar.loaded == stopAt)
                stopped = server_->stop();
        };
        teststore::store(database, storechild::device, download, stopServer, nullptr, storechild::batching);
        QFAIL("stored with the server stopped");
    } catch (const teststore::StoreError &e) {
        QVERIFY2(stopped, qPrintable(server_->error()));
        QVERIFY2(workplace::message(e).startsWith(
                     QStringLiteral("Связь с сервером базы данных %1/%2 потеряна").arg(server_->socketDir(), databaseOf(uri))),
                 qPrintable(workplace::message(e)));
        QCOMPARE(e.stored().added, 2 * batch);
    }
    QVERIFY(!database.isOpen());
    QVERIFY2(server_->start(), qPrintable(server_->error()));
    QCOMPARE(count(uri), 2 * batch);
    const teststore::Counts again = teststore::store(database, storechild::device, download);
    QCOMPARE(again.added, tests - 2 * batch);
    QCOMPARE(count(uri), tests);
}

// The list on a server: the key snapshot in the list's order, rows by key
// and in runs, a sort by another column, find, append and delete.
void TestServerStore::listOrdersFindsAndDeletes()
{
    const QString uri = freshStore();
    Database database(uri);
    teststore::store(database, QStringLiteral("b-1"), {test(2, QStringLiteral("2016-05-12 10:00:00")),
                                                        test(1, QStringLiteral("2016-05-14 10:00:00")),
                                                        test(0, QStringLiteral("2016-05-13 10:00:00"))});
    teststore::store(database, QStringLiteral("A-2"), {test(5, QStringLiteral("2016-05-20 10:00:00"))});
    ListQuery list(database);
    list.setStatement(listStatement(FilterState{}));
    list.open();
    const auto listed = [&list] {
        QStringList rows;
        for (int i = 0; i < list.recordCount(); ++i)
            rows << list.row(i).deviceId + QLatin1Char('/') + QString::number(list.row(i).serialNo);
        return rows;
    };
    QCOMPARE(listed(), (QStringList{"A-2/5", "b-1/1", "b-1/2"}));
    ListReader reader(list);
    QCOMPARE(reader.row(2).serialNo, 2);

    list.setStatement(withOrderBy(list.statement(), QStringLiteral("ORDER BY DateTime DESC")));
    list.open();
    QCOMPARE(listed(), (QStringList{"A-2/5", "b-1/1", "b-1/2"}));
    list.setStatement(withOrderBy(list.statement(), QStringLiteral("ORDER BY DateTime")));
    list.open();
    QCOMPARE(listed(), (QStringList{"b-1/2", "b-1/1", "A-2/5"}));

    TextSearch search;
    search.text = QStringLiteral("14.05.2016");
    QCOMPARE(list.findNext(-1, search), std::optional<int>(1));
    search.text = QStringLiteral("a-2");
    search.field = testcolumns::ShownField::DeviceID;
    QCOMPARE(list.findNext(-1, search), std::optional<int>(2));
    QCOMPARE(list.findNext(2, search), std::optional<int>(-1));

    TestRow added = test(9, QStringLiteral("2016-05-21 10:00:00"));
    added.deviceId = QStringLiteral("c-3");
    const qint64 counter = list.append(added);
    QCOMPARE(list.bookmark(3), counter);
    QCOMPARE(list.row(3).deviceId, QStringLiteral("c-3"));

    list.deleteRows({list.bookmark(0), counter});
    QCOMPARE(listed(), (QStringList{"b-1/1", "A-2/5"}));
    QCOMPARE(count(uri), 3);
}

// One-off statements (the statistics, the instrument list, deletions) are
// written in the Jet dialect like the list's and must reach the server in
// its own SQL.
void TestServerStore::scratchStatementsSpeakTheServersSql_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("bracketed names") << QStringLiteral("SELECT [DeviceID] FROM [Tests] WHERE [SerialNo] = 2")
                                     << QStringList{"b-1"};
    QTest::newRow("LIKE ignores letter case")
        << QStringLiteral("SELECT SerialNo FROM Tests WHERE TestMode LIKE 'manual%'") << QStringList{"1"};
    QTest::newRow("TOP") << QStringLiteral("SELECT TOP 1 SerialNo FROM Tests ORDER BY SerialNo DESC")
                         << QStringList{"2"};
    QTest::newRow("date literal") << QStringLiteral("SELECT SerialNo FROM Tests WHERE DateTime < #05/13/2016#")
                                  << QStringList{"2"};
}

void TestServerStore::scratchStatementsSpeakTheServersSql()
{
    QFETCH(QString, statement);
    static const QString uri = freshStore();
    Database database(uri);
    if (count(uri) == 0)
        teststore::store(database, QStringLiteral("b-1"),
                         {test(2, QStringLiteral("2016-05-12 10:00:00")),
                          row(QString(), 1, QStringLiteral("2016-05-14 10:00:00"), 0, QStringLiteral("0.000"),
                              QStringLiteral("Manual"))});
    ScratchQuery query(database);
    QStringList rows;
    for (const QSqlRecord &record : query.open(statement))
        rows << record.value(0).toString();
    QTEST(rows, "rows");
}

PROMILOG_TEST_MAIN(TestServerStore)
#include "tst_serverstore.moc"

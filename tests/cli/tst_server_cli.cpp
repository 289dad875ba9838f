/*
 * Runs the built promilog-cli as a child process against a PostgreSQL server started for the test,
 * and checks that each command (create-db, list, export, import, migrate) behaves on a server URI
 * the way it does on a .mdb file. initTestCase starts the server, writes six fixture rows into a
 * file store and into a server database named "listed", and keeps the file path and URI in
 * members. Every other test reads those shared stores or, when it writes, takes a new database
 * from freshServerStore so counts stay independent of test order. cleanupTestCase releases the
 * server after the last test.
 */
#include "database/Database.h"
#include "database/Exchange.h"
#include "database/ServerStoreWriter.h"
#include "database/StoreWriter.h"
#include "database/TestStore.h"

#include "DatabaseFixture.h"
#include "PostgresServer.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
    void exportAndImportOnTheServer();
    void importWaitsForAStoringOfItsInstrument();
    void migrateTwice_data();
    void migrateTwice();
    void migrateRefuses_data();
    void migrateRefuses();
    void passwordFromPgpass();
    void usageNamesUris();

private:
    using Run = testsupport::ProgramRun;
    // Runs promilog-cli from the build's binary folder with a 60000 ms limit and returns the
    // finished run's exit code, stdout and stderr.
    Run cli(const QStringList &args, const QProcessEnvironment &environment = {});
    // A new, empty database on the server; with table Tests unless `bare`.
    QString freshServerStore(bool bare = false);
    // Owned here and set in initTestCase; every test after it relies on it being non-null and
    // running.
    std::unique_ptr<PostgresServer> server_;
    // Holds every file store, exchange file and export the tests write, so they share one folder
    // for the whole test case.
    QTemporaryDir dir_;
    // Path of the fixture file store whose list output serves as the reference many tests compare
    // against.
    QString file_;
    // URI of the server database "listed", which holds the same rows as file_ and is not written
    // by migrate tests.
    QString uri_;
};

TestServerCli::Run TestServerCli::cli(const QStringList &args, const QProcessEnvironment &environment)
{
    return testsupport::runProgram(testsupport::binDir() + QStringLiteral("/promilog-cli"), args, 60000, environment);
}

QString TestServerCli::freshServerStore(bool bare)
{
    // Static, so the count carries across tests and data rows: the first call makes fresh1, the
    // next fresh2, and no name is reused within one run.
    static int made = 0;
    const QString name = QStringLiteral("fresh%1").arg(++made);
    // qFatal rather than QVERIFY because QVERIFY returns from the function, which a function
    // returning QString cannot do; without its store no later step could run anyway.
    if (!server_->createDatabase(name))
        qFatal("%s", qPrintable(server_->error()));
    const QString uri = server_->uri(name);
    // A bare database has no Tests table, which migrateRefuses needs in order to see the refusal.
    if (!bare)
        Database::create(uri);
    return uri;
}

void TestServerCli::initTestCase()
{
    server_ = std::make_unique<PostgresServer>();
    // Fails the whole case early, since every test below needs the server.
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
    // The file store gets all six rows at once, while the server below gets them one store call at
    // a time.
    dbfixture::createWith(file_, rows);
    QVERIFY2(server_->createDatabase(QStringLiteral("listed")), qPrintable(server_->error()));
    uri_ = server_->uri(QStringLiteral("listed"));
    Database::create(uri_);
    Database server(uri_);
    // Each row is stored under its own instrument number and must count as added, so none of the
    // rows, including the two "123-A391" spellings, is taken as a duplicate of another.
    for (const TestRow &test : rows)
        QCOMPARE(teststore::store(server, test.deviceId, {test}).added, 1);
}

void TestServerCli::cleanupTestCase()
{
    // Ends the server's ownership at the end of the test case instead of when the test object is
    // destroyed.
    server_.reset();
}

// The second create-db finds Tests with a test in it and leaves it so.
void TestServerCli::createDbOnceOnly()
{
    // The database starts empty, so the first create-db below has to create Tests.
    QVERIFY2(server_->createDatabase(QStringLiteral("shared")), qPrintable(server_->error()));
    const QString uri = server_->uri(QStringLiteral("shared"));
    const Run made = cli({QStringLiteral("create-db"), uri});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    bool ok = false;
    // One row goes in so that the refused second create-db can be shown to have left the table and
    // its contents alone.
    server_->psql(QStringLiteral("shared"), QStringLiteral("INSERT INTO Tests (DeviceID, SerialNo) VALUES ('1-A', 1)"), &ok);
    QVERIFY2(ok, qPrintable(server_->error()));

    const Run again = cli({QStringLiteral("create-db"), uri});
    QCOMPARE(again.exitCode, 1);
    // The message names the database by the server's socket folder plus the database name, not by
    // the URI that was given.
    QCOMPARE(again.err, QStringLiteral("В базе данных %1/shared уже есть таблица Tests\n").arg(server_->socketDir()));
    QCOMPARE(server_->psql(QStringLiteral("shared"), QStringLiteral("SELECT count(*) FROM Tests")), QStringLiteral("1"));

    // An unclosed IPv6 bracket makes an address that cannot be parsed; only the fixed prefix is
    // checked because the rest of the message carries the parser's own detail.
    const Run noServer = cli({QStringLiteral("create-db"), QStringLiteral("postgresql://[::1")});
    QCOMPARE(noServer.exitCode, 1);
    QVERIFY2(noServer.err.startsWith(QStringLiteral("Неверный адрес сервера базы данных postgresql://[::1: ")),
             qPrintable(noServer.err));
}

void TestServerCli::listGivesWhatTheFileGives_data()
{
    // Each row's options are appended after "list --db STORE" for both stores.
    QTest::addColumn<QStringList>("filter");
    QTest::newRow("everything") << QStringList{};
    QTest::newRow("dates") << QStringList{"--from", "2016-05-12", "--to", "2016-05-18"};
    // A lower-case instrument number: whatever the file store does with letter case, the server
    // must give the same rows.
    QTest::newRow("one instrument, other letter case") << QStringList{"--device", "123-a391"};
    // The apostrophe is part of the instrument number and must reach both stores as such.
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
    // Keeps the comparison below from passing with both sides printing nothing.
    QVERIFY(!fromFile.out.isEmpty());
    QCOMPARE(fromServer.out, fromFile.out);
}

// The tests the server's list shows go out to an exchange file and into a
// file store as they were; the same file back into the server adds nothing.
void TestServerCli::exportAndImportOnTheServer()
{
    const QString exported = dir_.filePath(QStringLiteral("from-server.mdb"));
    // The count of 6 includes the row with test number 0 that the list leaves out.
    const Run out = cli({QStringLiteral("export"), QStringLiteral("--db"), uri_, exported});
    QVERIFY2(out.exitCode == 0, qPrintable(out.err));
    QCOMPARE(out.out, QStringLiteral("Экспортировано 6 записей.\n"));

    const QString file = dir_.filePath(QStringLiteral("imported.mdb"));
    Database::create(file);
    const Run in = cli({QStringLiteral("import"), QStringLiteral("--db"), file, exported});
    QVERIFY2(in.exitCode == 0, qPrintable(in.err));
    QCOMPARE(in.out, QStringLiteral("Импортировано 6 записей. Из них новых 6.\n"));
    const Run listed = cli({QStringLiteral("list"), QStringLiteral("--db"), file});
    // Server to exchange file to new file store loses nothing the list shows.
    QCOMPARE(listed.out, cli({QStringLiteral("list"), QStringLiteral("--db"), file_}).out);

    // The same exchange file back into its own source reads all 6 rows but adds none, so every row
    // is recognised as already stored.
    const Run back = cli({QStringLiteral("import"), QStringLiteral("--db"), uri_, exported});
    QVERIFY2(back.exitCode == 0, qPrintable(back.err));
    QCOMPARE(back.out, QStringLiteral("Импортировано 6 записей. Из них новых 0.\n"));

    // A fixture file the import cannot use gives exit code 1 and a general import error.
    const Run unfit = cli({QStringLiteral("import"), QStringLiteral("--db"), uri_,
                           testsupport::fixturesDir() + QStringLiteral("/nwind.mdb")});
    QCOMPARE(unfit.exitCode, 1);
    QCOMPARE(unfit.err, QStringLiteral("Ошибка импорта данных!\n"));
}

// While a workplace stores an instrument (its transaction holding the
// instrument's lock), an import of that instrument's tests waits for it and
// then finds what it stored.
void TestServerCli::importWaitsForAStoringOfItsInstrument()
{
    // A fresh store, so the counts below do not depend on rows other tests left.
    const QString uri = freshServerStore();
    const QString exchangeFile = dir_.filePath(QStringLiteral("waiting.mdb"));
    exchange::createExchangeFile(exchangeFile);
    // Two rows: '55-a' is the test the writer below stores under '55-A', in the other letter case;
    // '56-A' belongs to no open transaction. The expected result, 2 read and 1 new, shows the
    // first counted as already there once the writer commits.
    dbfixture::execRaw(exchangeFile,
                       {QStringLiteral("CREATE TABLE TestsExport (Counter, DeviceID, SerialNo, DateTime,"
                                       " AlcoholContent, ResultCode, TestMode)"),
                        QStringLiteral("INSERT INTO TestsExport VALUES (1, '55-a', 1, '2016-05-12 10:00:00',"
                                       " '0.000', 0, 'Авто'), (2, '56-A', 1, '2016-05-12 10:00:00', '0.000', 0, 'Авто')")});

    Database storing(uri);
    storing.open();
    // Between begin and commit the writer's transaction holds the instrument's lock, and its row
    // is not yet visible to the import.
    const std::unique_ptr<StoreWriter> writer = teststore::serverWriter(storing, QStringLiteral("55-A"));
    writer->begin();
    writer->insert(row(QStringLiteral("55-A"), 1, QStringLiteral("2016-05-12 10:00:00")));

    // Started asynchronously with QProcess, since cli only returns a finished run and the import
    // has to be watched while it waits.
    QProcess import;
    import.start(testsupport::binDir() + QStringLiteral("/promilog-cli"),
                 {QStringLiteral("import"), QStringLiteral("--db"), uri, exchangeFile});
    QVERIFY(import.waitForStarted());
    // Exactly one ungranted advisory lock means the import is blocked on the instrument's lock;
    // the check is polled for up to 20 s.
    const QString waiting = QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted");
    QTRY_COMPARE_WITH_TIMEOUT(server_->psql(uri, waiting), QStringLiteral("1"), 20000);
    // Still running proves the import neither failed nor finished before the writer's commit.
    QCOMPARE(import.state(), QProcess::Running);
    writer->commit();

    QVERIFY(import.waitForFinished(30000));
    QCOMPARE(import.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(import.readAllStandardOutput()),
             QStringLiteral("Импортировано 2 записей. Из них новых 1.\n"));
    // Two rows: the writer's 55-A and the import's 56-A; the '55-a' row was not added a second
    // time.
    QCOMPARE(server_->psql(uri, QStringLiteral("SELECT count(*) FROM Tests")), QStringLiteral("2"));
}

void TestServerCli::migrateTwice_data()
{
    // Where the tests come from and where they go: "file" is the file of
    // initTestCase, "server" its server store, "exchange" an export of the
    // file; "new file" and "new server" an empty store made for the row.
    QTest::addColumn<QString>("from");
    // The source's rows are always those of initTestCase, so every row expects 6 rows moved.
    QTest::addColumn<QString>("to");
    QTest::newRow("file to server") << QStringLiteral("file") << QStringLiteral("new server");
    QTest::newRow("server to a file not there yet") << QStringLiteral("server") << QStringLiteral("new file");
    QTest::newRow("exchange file to server") << QStringLiteral("exchange") << QStringLiteral("new server");
    QTest::newRow("server to server") << QStringLiteral("server") << QStringLiteral("new server");
    QTest::newRow("file to file") << QStringLiteral("file") << QStringLiteral("new file");
}

// Everything arrives once, shown by the list as the source shows it; the
// second run finds it all there.
void TestServerCli::migrateTwice()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    // Static, so each "new file" row gets its own name (migrated1.mdb, migrated2.mdb ...) and
    // never finds a file left by an earlier row.
    static int targets = 0;
    // "file" picks file_, any other source starts as uri_, and "exchange" replaces it just below.
    QString source = from == QLatin1StringView("file") ? file_ : uri_;
    if (from == QLatin1StringView("exchange")) {
        source = dir_.filePath(QStringLiteral("migrate-exchange.mdb"));
        // The export is made by the first row that needs it and reused by later ones, since dir_
        // lasts for the whole test case.
        if (!QFile::exists(source)) {
            const Run exported = cli({QStringLiteral("export"), QStringLiteral("--db"), file_, source});
            QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        }
    }
    // A "new file" target is only a path: migrate itself has to create the file.
    const QString target = to == QLatin1StringView("new server")
        ? freshServerStore()
        : dir_.filePath(QStringLiteral("migrated%1.mdb").arg(++targets));

    const Run first = cli({QStringLiteral("migrate"), source, target});
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    // A clean first run: 6 rows, all new, and nothing on stderr.
    QCOMPARE(first.out, QStringLiteral("Перенесено 6 записей. Из них новых 6.\n"));
    QCOMPARE(first.err, QString());
    const Run second = cli({QStringLiteral("migrate"), source, target});
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    // The second run reads the same 6 rows and adds none.
    QCOMPARE(second.out, QStringLiteral("Перенесено 6 записей. Из них новых 0.\n"));

    const Run listed = cli({QStringLiteral("list"), QStringLiteral("--db"), target});
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
    // Whatever the source, the target must list exactly what the fixture file lists.
    QCOMPARE(listed.out, cli({QStringLiteral("list"), QStringLiteral("--db"), file_}).out);
}

void TestServerCli::migrateRefuses_data()
{
    // {bare}: a server database without Tests, {dir}: the test folder,
    // {name}: what messages call {bare}.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("server without Tests")
        << QStringList{"{dir}/prom.mdb", "{bare}"}
        << QStringLiteral("Не удалось открыть базу данных {name}: на сервере нет таблицы Tests с нужными полями\n"
                          "Создайте её командой: promilog-cli create-db {bare}\n");
    // A fixture Access file that holds neither Tests nor TestsExport.
    const QString access = testsupport::fixturesDir() + QStringLiteral("/nwind.mdb");
    QTest::newRow("Access file without Tests")
        << QStringList{access, "{dir}/from-access.mdb"}
        << QStringLiteral("В файле %1 нет ни таблицы Tests, ни таблицы TestsExport\n").arg(QFileInfo(access).absoluteFilePath());
    QTest::newRow("no such file") << QStringList{"{dir}/nowhere.mdb", "{dir}/from-nowhere.mdb"}
                                  << QStringLiteral("Файл {dir}/nowhere.mdb не найден\n");
    QTest::newRow("same file twice") << QStringList{"{dir}/prom.mdb", "{dir}/prom.mdb"}
                                     << QStringLiteral("FROM и TO — одна и та же база данных\n");
    // With one store given, the usage line goes to stderr and the exit code is 1.
    QTest::newRow("one store only") << QStringList{"{dir}/prom.mdb"}
                                    << QStringLiteral("Использование: promilog-cli migrate FROM TO\n");
}

// Nothing is moved and no file is left behind.
void TestServerCli::migrateRefuses()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    // A bare database is made for every row, even those that do not use it, so the placeholders
    // always fill and the last check always has a database to look at.
    const QString bare = freshServerStore(true);
    const auto filled = [&](QString text) {
        return text.replace(QStringLiteral("{bare}"), bare)
            .replace(QStringLiteral("{dir}"), dir_.path())
            .replace(QStringLiteral("{name}"), server_->socketDir() + QLatin1Char('/') + bare.section(QLatin1Char('/'), -1));
    };
    for (QString &arg : args)
        arg = filled(arg);
    const Run run = cli(QStringList{QStringLiteral("migrate")} + args);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, filled(error));
    QCOMPARE(run.out, QString());
    // Both possible targets are checked on every row, so no refusal creates a file before giving
    // up.
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("from-access.mdb"))));
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("from-nowhere.mdb"))));
    // psql prints "t" for true: the bare database still has no Tests table after the refusal.
    QCOMPARE(server_->psql(bare, QStringLiteral("SELECT to_regclass('tests') IS NULL")), QStringLiteral("t"));
}

// A role that must give a password, with the URI holding none: libpq finds
// it in the file PGPASSFILE names, and without that file the message says
// what is missing.
void TestServerCli::passwordFromPgpass()
{
    QVERIFY2(server_->createRole(QStringLiteral("operator"), QStringLiteral("s3cret")), qPrintable(server_->error()));
    QVERIFY2(server_->createDatabase(QStringLiteral("guarded"), QStringLiteral("operator")), qPrintable(server_->error()));
    // The URI names the role but holds no password, and the server requires one.
    const QString uri = server_->tcpUri(QStringLiteral("guarded"), QStringLiteral("operator"));
    QTemporaryDir home;
    const QString pgpass = home.filePath(QStringLiteral("pgpass"));
    QFile passwords(pgpass);
    QVERIFY(passwords.open(QIODevice::WriteOnly));
    // The line matches any host, port and database for the role operator.
    passwords.write("*:*:*:operator:s3cret\n");
    passwords.close();
    // Owner-only permissions, because libpq ignores a password file that group or others can read.
    QVERIFY(passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so that an inherited PGPASSWORD cannot supply the password.
    environment.remove(QStringLiteral("PGPASSWORD"));
    // Points at a file that does not exist, so libpq finds no password at all.
    environment.insert(QStringLiteral("PGPASSFILE"), home.filePath(QStringLiteral("none")));
    const Run refused = cli({QStringLiteral("create-db"), uri}, environment);
    QCOMPARE(refused.exitCode, 1);
    // Only the prefix is compared; the rest of the message comes from the connection library.
    QVERIFY2(refused.err.startsWith(QStringLiteral("Сервер базы данных 127.0.0.1/guarded требует пароль")),
             qPrintable(refused.err));

    environment.insert(QStringLiteral("PGPASSFILE"), pgpass);
    const Run made = cli({QStringLiteral("create-db"), uri}, environment);
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    // Every run is a new process, so each one needs the environment with PGPASSFILE.
    const Run moved = cli({QStringLiteral("migrate"), file_, uri}, environment);
    QVERIFY2(moved.exitCode == 0, qPrintable(moved.err));
    QCOMPARE(moved.out, QStringLiteral("Перенесено 6 записей. Из них новых 6.\n"));
    const Run listed = cli({QStringLiteral("list"), QStringLiteral("--db"), uri}, environment);
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
    QCOMPARE(listed.out, cli({QStringLiteral("list"), QStringLiteral("--db"), file_}).out);
}

// Every command that takes --db says it takes a server's address too, and
// migrate explains itself.
void TestServerCli::usageNamesUris()
{
    const Run help = cli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.contains(QStringLiteral("promilog-cli migrate FROM TO\n")), qPrintable(help.out));
    // Every help line that mentions --db has to offer both a file and a URI.
    for (const QString &line : help.out.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("--db")))
            QVERIFY2(line.contains(QStringLiteral("[--db FILE|URI]")), qPrintable(line));
    }
    // Also makes sure the list line exists, so the loop above cannot pass by finding no --db
    // lines.
    QVERIFY2(help.out.contains(QStringLiteral("promilog-cli list [--db FILE|URI]")), qPrintable(help.out));
    const Run migrateHelp = cli({QStringLiteral("migrate"), QStringLiteral("--help")});
    QCOMPARE(migrateHelp.exitCode, 0);
    QVERIFY2(migrateHelp.out.startsWith(QStringLiteral("Использование: promilog-cli migrate FROM TO\n")),
             qPrintable(migrateHelp.out));
    // export with no arguments prints a usage message on stderr that also names both forms.
    const Run exportUsage = cli({QStringLiteral("export")});
    QCOMPARE(exportUsage.exitCode, 1);
    QVERIFY2(exportUsage.err.contains(QStringLiteral("[--db FILE|URI]")), qPrintable(exportUsage.err));
}

PROMILOG_TEST_MAIN(TestServerCli)
#include "tst_server_cli.moc"

/*
 * Runs promilog-cli's create-db and list commands as separate processes and compares exit codes,
 * stdout and stderr. initTestCase builds one shared database of four rows, one with an apostrophe
 * in its instrument name. Data-driven slots then check filters, refusals, a file held by another
 * Database, a run with no desktop session, and a replay of rows against a stored expected output.
 */
#include "database/Database.h"

#include "DatabaseFixture.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

using dbfixture::row;

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void createDb();
    void list_data();
    void list();
    void listPrintsOddRowsAsBefore();
    void listRefusesBadInput_data();
    void listRefusesBadInput();
    void listWhileAnotherProgramHoldsTheFile();
    void listOutsideADesktopSessionKeepsStderrClean();
    void buildPutsDatabaseBesideThePrograms();

private:
    using Run = testsupport::ProgramRun;
    // Runs the program with runProgram's default timeout and environment.
    Run cli(const QStringList &args);
    QTemporaryDir dir_;
    QString db_;
};

TestCli::Run TestCli::cli(const QStringList &args)
{
    return testsupport::runProgram(testsupport::binDir() + QStringLiteral("/promilog-cli"), args);
}

void TestCli::initTestCase()
{
    db_ = dir_.filePath(QStringLiteral("prom.mdb"));
    // Every expected listing below leaves out the 123-A391 row with serial 0.
    dbfixture::createWith(db_, {
        row(QStringLiteral("200-A391"), 2, QStringLiteral("2016-05-12 00:00:00"), 0, QStringLiteral("0.000"), QStringLiteral("Авто")),
        row(QStringLiteral("123-A391"), 7, QStringLiteral("2016-05-19 00:00:00"), 1, QStringLiteral("0.412"), QStringLiteral("Ручной")),
        row(QStringLiteral("123-A391"), 0, QStringLiteral("2016-05-15 10:00:00")),
        row(QStringLiteral("12'3-A391"), 1, QStringLiteral("2016-05-11 23:59:59"), 5, QString(), QStringLiteral("Отказ")),
    });
}

void TestCli::createDb()
{
    // A name with non-ASCII letters and a space.
    const QString path = dir_.filePath(QStringLiteral("новая база.mdb"));
    const Run made = cli({QStringLiteral("create-db"), path});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    QVERIFY(QFileInfo::exists(path));
    const Run listed = cli({QStringLiteral("list"), QStringLiteral("--db"), path});
    QCOMPARE(listed.exitCode, 0);
    // A new database lists nothing, not even an empty line.
    QCOMPARE(listed.out, QString());

    // The file's bytes before the second create-db, so a refusal can be shown to leave it byte for
    // byte the same.
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const Run again = cli({QStringLiteral("create-db"), path});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("уже существует")), qPrintable(again.err));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestCli::list_data()
{
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QStringList>("lines");
    // Fields are tab-separated and dates print as dd.MM.yyyy. An empty value gives two tabs in a
    // row, as in rQuote.
    const QString r200 = QStringLiteral("200-A391\t2\t12.05.2016 00:00:00\t0.000\tАвто\t0");
    const QString r123 = QStringLiteral("123-A391\t7\t19.05.2016 00:00:00\t0.412\tРучной\t1");
    const QString rQuote = QStringLiteral("12'3-A391\t1\t11.05.2016 23:59:59\t\tОтказ\t5");
    // Rows come out ordered by instrument name; "12'3" sorts before "123" because the apostrophe
    // is below the digits.
    QTest::newRow("all instruments, no dates") << QStringList{} << QStringList{rQuote, r123, r200};
    // 2016-05-19 00:00:00 is included with --to 2016-05-18, while 2016-05-11 23:59:59 falls before
    // --from.
    QTest::newRow("dates, the midnight after the last day included")
        << QStringList{"--from", "2016-05-12", "--to", "2016-05-18"} << QStringList{r123, r200};
    QTest::newRow("one instrument") << QStringList{"--device", "123-A391"} << QStringList{r123};
    QTest::newRow("instrument with an apostrophe") << QStringList{"--device", "12'3-A391"} << QStringList{rQuote};
    QTest::newRow("instrument and dates that miss it")
        << QStringList{"--device", "12'3-A391", "--from", "2016-05-12", "--to", "2016-05-18"} << QStringList{};
}

void TestCli::list()
{
    QFETCH(QStringList, filter);
    QFETCH(QStringList, lines);
    const Run run = cli(QStringList{QStringLiteral("list"), QStringLiteral("--db"), db_} + filter);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Every line ends with a newline, and an empty result is an empty string.
    QCOMPARE(run.out, lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Rows with nulls, numbers where text belongs, dates that are not dates,
// and an hour that the local zone skips: the expected output was written by
// the list as it read rows by key, before it streamed them.
void TestCli::listPrintsOddRowsAsBefore()
{
    // The rows and expected output are read from the source tree, not the build folder.
    const QString data = testsupport::sourceDir() + QStringLiteral("/tests/cli/data/");
    QFile rows(data + QStringLiteral("list-rows.sql"));
    QVERIFY(rows.open(QIODevice::ReadOnly));
    QFile expected(data + QStringLiteral("list-expected.txt"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const QString path = dir_.filePath(QStringLiteral("odd.mdb"));
    Database::create(path);
    // Each non-empty line runs as one statement, so no statement in list-rows.sql may span lines.
    dbfixture::execRaw(path, QString::fromUtf8(rows.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));

    // The zone object is created before the process starts and stays alive until it finishes.
    const testsupport::DaylightSavingZone zone;
    // QProcess is used directly so raw stdout bytes are compared with the file, with no text
    // decoding in between.
    QProcess cli;
    cli.start(testsupport::binDir() + QStringLiteral("/promilog-cli"), {QStringLiteral("list"), QStringLiteral("--db"), path});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(cli.readAllStandardOutput(), expected.readAll());
}

void TestCli::listRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // The missing database must not be created by the attempt; the last check in
    // listRefusesBadInput looks for it.
    QTest::newRow("missing database") << QStringList{"--db", dir_.filePath("none.mdb")}
                                      << QStringLiteral("Не удалось открыть базу данных");
    // This source file itself is the file that is not a database.
    QTest::newRow("not a database") << QStringList{"--db", QStringLiteral(__FILE__)}
                                    << QStringLiteral("не является базой данных");
    QTest::newRow("stray argument") << QStringList{"--db", db_, "extra"} << QStringLiteral("Использование");
    QTest::newRow("only one date") << QStringList{"--db", db_, "--from", "2016-05-12"} << QStringLiteral("вместе");
    // Dates must be given as yyyy-MM-dd, so dd.MM.yyyy is refused.
    QTest::newRow("bad date") << QStringList{"--db", db_, "--from", "12.05.2016", "--to", "2016-05-18"}
                              << QStringLiteral("Неверная дата");
}

void TestCli::listRefusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run run = cli(QStringList{QStringLiteral("list")} + args);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // stderr must not begin with an empty line.
    QVERIFY2(!run.err.startsWith(QLatin1Char('\n')), qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QVERIFY(!QFileInfo::exists(dir_.filePath("none.mdb")));
}

void TestCli::listWhileAnotherProgramHoldsTheFile()
{
    {
        // The scope closes holder, so the list after it must succeed again.
        Database holder(db_);
        holder.open();
        const Run refused = cli({QStringLiteral("list"), QStringLiteral("--db"), db_});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("занята другой программой")), qPrintable(refused.err));
        QCOMPARE(refused.out, QString());
    }
    QCOMPARE(cli({QStringLiteral("list"), QStringLiteral("--db"), db_}).exitCode, 0);
}

void TestCli::listOutsideADesktopSessionKeepsStderrClean()
{
    // As from cron: no display and no session runtime folder. A script that
    // treats any output on stderr as a failure must see none.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removes every variable that points to a display or session, as under cron.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    const Run run = testsupport::runProgram(testsupport::binDir() + QStringLiteral("/promilog-cli"),
                                            {QStringLiteral("list"), QStringLiteral("--db"), db_}, 60000, environment);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    QVERIFY(!run.out.isEmpty());
}

void TestCli::buildPutsDatabaseBesideThePrograms()
{
    QFile db(testsupport::binDir() + QStringLiteral("/prom.mdb"));
    QVERIFY(db.open(QIODevice::ReadOnly));
    // The build's prom.mdb must start with the 16-byte SQLite header, so it is an SQLite database
    // despite the .mdb name.
    QCOMPARE(db.read(16), QByteArray("SQLite format 3\0", 16));
}

PROMILOG_TEST_MAIN(TestCli)
#include "tst_cli.moc"

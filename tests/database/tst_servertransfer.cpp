/*
 * Runs the exchange module's export and import against databases on a private PostgreSQL server,
 * comparing the results with file stores and exchange files. Each case gets its own numbered
 * server database from freshStore and fills it with raw INSERTs built by insertInto. Rows are
 * compared as text made by the same column expression on both sides, so server and file contents
 * can be checked for equality. initTestCase must start the server before any case runs, since
 * every helper goes through server_.
 */
#include "database/AccessReader.h"
#include "database/Database.h"
#include "database/Exchange.h"
#include "database/ListStatement.h"

#include "DatabaseFixture.h"
#include "PostgresServer.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <memory>

// Tests moving between a server store and exchange files: export, import
// and the import's rule for what is known already, which must be the file
// store's. Every case runs against a private server.
class TestServerTransfer : public QObject {
    Q_OBJECT
private slots:
    // Starts the server once for all cases; a failure stops the run with the server's error text.
    void initTestCase();
    void cleanupTestCase();
    void exportAndImportRoundTrip();
    void importKnowsWhatTheFileKnows_data();
    void importKnowsWhatTheFileKnows();
    void unfitFilesAddNothing_data();
    void unfitFilesAddNothing();
    void accessRowsIntoServer();

private:
    // A new database with table Tests; its URI and name.
    QString freshStore(QString *name = nullptr);
    // Every row but Counter, in one order, nulls shown as '-'.
    QString serverRows(const QString &database);
    // Prints the same row text as serverRows, but read from a file; exchange files pass
    // TestsExport, file stores use the default Tests.
    QString fileRows(const QString &path, const QString &table = QStringLiteral("Tests"));

    // Shared by every case; created in initTestCase and released in cleanupTestCase.
    std::unique_ptr<PostgresServer> server_;
    // Holds every exchange file and file store of the run. Files are found by name, so a later
    // data row can reuse one an earlier row made, as good.mdb is.
    QTemporaryDir dir_;
    // Counts the server databases made so far, so each freshStore name is new: transfer1,
    // transfer2 and so on.
    int databases_ = 0;
};

namespace {

// Joins the six compared fields with '|' into one string per row. CAST turns the integer columns
// into text and COALESCE shows NULL as '-', for example 12'3-A391|1|2016-05-11 23:59:59|-|5|...
// Counter is left out, so only the test's own fields are compared.
const QString shownColumns = QStringLiteral(
    "COALESCE(DeviceID, '-') || '|' || COALESCE(CAST(SerialNo AS TEXT), '-') || '|' || COALESCE(DateTime, '-') || '|'"
    " || COALESCE(AlcoholContent, '-') || '|' || COALESCE(CAST(ResultCode AS TEXT), '-') || '|' || COALESCE(TestMode, '-')");
// Both sides sort the same way, so the texts can be compared line for line; AlcoholContent breaks
// ties when number and time match.
const QString shownOrder = QStringLiteral(" ORDER BY SerialNo, DateTime, AlcoholContent");

// A row of an INSERT's VALUES: NULL stays a keyword, anything else quoted.
QString values(const QStringList &fields)
{
    // Every field except the literal NULL is quoted with inner quotes doubled, so 12'3-A391
    // becomes '12''3-A391'. Numbers are quoted too and left to the column type to convert.
    QStringList quoted;
    for (const QString &field : fields)
        quoted.append(field == QLatin1StringView("NULL") ? field
                                                         : QLatin1Char('\'') + QString(field).replace(QLatin1Char('\''), QLatin1StringView("''")) + QLatin1Char('\''));
    // Gives one tuple such as ('1-A', '1', NULL).
    return QLatin1Char('(') + quoted.join(QLatin1StringView(", ")) + QLatin1Char(')');
}

// Builds one multi-row INSERT for the six test columns, never Counter. Each row must hold six
// fields in that column order.
QString insertInto(const QString &table, const QList<QStringList> &rows)
{
    QStringList all;
    for (const QStringList &row : rows)
        all.append(values(row));
    return QStringLiteral("INSERT INTO %1 (DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode) VALUES ")
               .arg(table)
        + all.join(QLatin1StringView(", "));
}

} // namespace

void TestServerTransfer::initTestCase()
{
    server_ = std::make_unique<PostgresServer>();
    QVERIFY2(server_->isRunning(), qPrintable(server_->error()));
}

void TestServerTransfer::cleanupTestCase()
{
    server_.reset();
}

QString TestServerTransfer::freshStore(QString *name)
{
    // The pre-increment makes the first name transfer1.
    const QString database = QStringLiteral("transfer%1").arg(++databases_);
    // qFatal ends the whole run, because a helper that returns a QString cannot use QVERIFY.
    if (!server_->createDatabase(database))
        qFatal("%s", qPrintable(server_->error()));
    const QString uri = server_->uri(database);
    // The database is made on the server first, then Database::create lays out the schema through
    // its URI.
    Database::create(uri);
    if (name)
        *name = database;
    return uri;
}

QString TestServerTransfer::serverRows(const QString &database)
{
    // Its output is compared directly with fileRows text, so both must print the rows in the same
    // form.
    return server_->psql(database, QStringLiteral("SELECT ") + shownColumns + QStringLiteral(" FROM Tests") + shownOrder);
}

QString TestServerTransfer::fileRows(const QString &path, const QString &table)
{
    return dbfixture::selectRaw(path, QStringLiteral("SELECT ") + shownColumns + QStringLiteral(" FROM ") + table + shownOrder);
}

// Out of the server into an exchange file with every field as it was (the
// server's Counter too), into a file store and back into another server;
// each import a second time adds nothing.
void TestServerTransfer::exportAndImportRoundTrip()
{
    QString name;
    const QString uri = freshStore(&name);
    bool ok = false;
    // The rows cover a lower-case instrument, a comma decimal, an apostrophe, a NULL alcohol, a
    // NULL result code, and a tab and a newline inside text. Export and import must carry each of
    // these unchanged.
    server_->psql(name,
                  insertInto(QStringLiteral("Tests"),
                             {{"123-A391", "7", "2016-05-19 00:00:00", "0.412", "1", "Ручной"},
                              {"123-a391", "3", "2016-05-18 23:59:59", "0,100", "1", "Авто"},
                              {"123-A391", "0", "2016-05-15 10:00:00", "0.000", "0", "Авто"},
                              {"12'3-A391", "1", "2016-05-11 23:59:59", "NULL", "5", "Отказ"},
                              {"Ж-9\tx", "4", "2016-05-13 08:00:00", "0.050", "NULL", "строка\nвторая"}}),
                  &ok);
    QVERIFY2(ok, qPrintable(server_->error()));
    // The reference text that every later store must print.
    const QString original = serverRows(name);

    Database server(uri);
    const QString exported = dir_.filePath(QStringLiteral("round.mdb"));
    // A default FilterState exports everything, so all five rows are read.
    const ExchangeOutcome out = exchange::exportTests(server, FilterState{}, exported);
    QCOMPARE(out.status, ExchangeOutcome::Status::Exported);
    QCOMPARE(out.read, 5);
    // Exchange files keep their rows in TestsExport, not in Tests.
    QCOMPARE(fileRows(exported, QStringLiteral("TestsExport")), original);
    // Counter is not part of shownColumns, so here it is checked on its own to be copied from the
    // server.
    QCOMPARE(dbfixture::selectRaw(exported, QStringLiteral("SELECT Counter FROM TestsExport ORDER BY Counter")),
             server_->psql(name, QStringLiteral("SELECT Counter FROM Tests ORDER BY Counter")));

    const QString file = dir_.filePath(QStringLiteral("round-prom.mdb"));
    Database::create(file);
    {
        // The block ends the store's lifetime before the file is read through dbfixture.
        Database store(file);
        ExchangeOutcome in = exchange::importTests(store, exported);
        QCOMPARE(in.status, ExchangeOutcome::Status::Imported);
        QCOMPARE(in.read, 5);
        QCOMPARE(in.added, 5);
        in = exchange::importTests(store, exported);
        QCOMPARE(in.added, 0);
    }
    QCOMPARE(fileRows(file), original);

    // The file's own export (through its statements) back onto a new
    // server, and once more onto the one it all came from.
    const QString again = dir_.filePath(QStringLiteral("round-again.mdb"));
    {
        Database store(file);
        // This export goes through the file store's own statements rather than the server's.
        QCOMPARE(exchange::exportTests(store, FilterState{}, again).read, 5);
    }
    QString otherName;
    Database other(freshStore(&otherName));
    ExchangeOutcome back = exchange::importTests(other, again);
    QCOMPARE(back.status, ExchangeOutcome::Status::Imported);
    QCOMPARE(back.read, 5);
    QCOMPARE(back.added, 5);
    // After passing through two files, the new server prints exactly the original rows.
    QCOMPARE(serverRows(otherName), original);
    QCOMPARE(exchange::importTests(other, again).added, 0);
    // Back into the server the rows came from: all five are read and all five are known.
    back = exchange::importTests(server, again);
    QCOMPARE(back.read, 5);
    QCOMPARE(back.added, 0);

    // The filter of the export as on the file: one instrument in any case.
    FilterState one;
    one.deviceIndex = 1;
    one.deviceText = QStringLiteral("123-a391");
    const QString some = dir_.filePath(QStringLiteral("some.mdb"));
    // Three of the five rows match: two stored as 123-A391 and one as 123-a391. The 12'3-A391 row
    // and the Ж row do not.
    QCOMPARE(exchange::exportTests(server, one, some).read, 3);
}

void TestServerTransfer::importKnowsWhatTheFileKnows_data()
{
    // Tests holds one known test and one with a null test number and result;
    // the exchange file holds `rows`.
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<int>("added");
    // Identical to the first stored row; each row below changes one field of it.
    const QStringList known{"123-A391", "1", "2016-05-12 10:00:00", "0.412", "1", "Авто"};
    QTest::newRow("the same test") << QList<QStringList>{known} << 0;
    // Neither the instrument's letter case nor a comma in place of the dot makes a new test.
    QTest::newRow("instrument in other letters, comma")
        << QList<QStringList>{{"123-a391", "1", "2016-05-12 10:00:00", "0,412", "1", "Авто"}} << 0;
    // Result code and mode are not part of what makes a test known.
    QTest::newRow("other result code and mode")
        << QList<QStringList>{{"123-A391", "1", "2016-05-12 10:00:00", "0.412", "0", "Ручной"}} << 0;
    // Date and time are compared to the second.
    QTest::newRow("one second later")
        << QList<QStringList>{{"123-A391", "1", "2016-05-12 10:00:01", "0.412", "1", "Авто"}} << 1;
    // Alcohol is compared as well: 0.413 is not 0.412.
    QTest::newRow("other alcohol") << QList<QStringList>{{"123-A391", "1", "2016-05-12 10:00:00", "0.413", "1", "Авто"}}
                                   << 1;
    // Matches the stored 9-B row even though both test numbers are null and the result codes
    // differ (1 against NULL).
    QTest::newRow("null test number, known")
        << QList<QStringList>{{"9-B", "NULL", "2016-05-12 11:00:00", "NULL", "1", "Авто"}} << 0;
    QTest::newRow("null test number, new")
        << QList<QStringList>{{"9-B", "NULL", "2016-05-12 11:00:01", "NULL", "1", "Авто"}} << 1;
    // A null instrument never matches the stored 123-A391 row.
    QTest::newRow("null instrument") << QList<QStringList>{{"NULL", "1", "2016-05-12 10:00:00", "0.412", "1", "Авто"}}
                                     << 1;
    // Both copies of a repeated file row are added, so the count is 2.
    QTest::newRow("twice in the file, new")
        << QList<QStringList>{{"5-C", "2", "2016-05-12 10:00:00", "0.1", "1", "Авто"},
                              {"5-C", "2", "2016-05-12 10:00:00", "0.1", "1", "Авто"}}
        << 2;
}

// The same exchange file into a file store and into a server store holding
// the same tests: both add the same.
void TestServerTransfer::importKnowsWhatTheFileKnows()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(int, added);
    const QList<QStringList> stored{{"123-A391", "1", "2016-05-12 10:00:00", "0.412", "1", "Авто"},
                                    {"9-B", "NULL", "2016-05-12 11:00:00", "NULL", "NULL", "Авто"}};
    // The data tag, with spaces turned to underscores, names this row's files, so no two rows
    // share them: "the same test" gives the_same_test.mdb.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString exchangeFile = dir_.filePath(tag + QStringLiteral(".mdb"));
    // createExchangeFile makes the file, and the TestsExport table is added here by hand.
    // insertInto never sets Counter, so it stays null.
    exchange::createExchangeFile(exchangeFile);
    dbfixture::execRaw(exchangeFile,
                       {QStringLiteral("CREATE TABLE TestsExport (Counter INTEGER, DeviceID TEXT, SerialNo INTEGER,"
                                       " DateTime TEXT, AlcoholContent TEXT, ResultCode INTEGER, TestMode TEXT)"),
                        insertInto(QStringLiteral("TestsExport"), rows)});

    const QString file = dir_.filePath(tag + QStringLiteral("-prom.mdb"));
    Database::create(file);
    // The file store gets the same two rows by raw SQL, just as the server does below.
    dbfixture::execRaw(file, {insertInto(QStringLiteral("Tests"), stored)});
    Database fileStore(file);
    const ExchangeOutcome intoFile = exchange::importTests(fileStore, exchangeFile);
    QCOMPARE(intoFile.status, ExchangeOutcome::Status::Imported);
    QCOMPARE(intoFile.added, added);

    QString name;
    Database server(freshStore(&name));
    bool ok = false;
    server_->psql(name, insertInto(QStringLiteral("Tests"), stored), &ok);
    QVERIFY2(ok, qPrintable(server_->error()));
    // The same exchange file goes into the server, and its counts must equal the file store's.
    const ExchangeOutcome intoServer = exchange::importTests(server, exchangeFile);
    QCOMPARE(intoServer.status, ExchangeOutcome::Status::Imported);
    QCOMPARE(intoServer.read, int(rows.size()));
    QCOMPARE(intoServer.added, added);
    // Tests ends with the two stored rows plus the added ones; "one second later" gives 3.
    QCOMPARE(server_->psql(name, QStringLiteral("SELECT count(*) FROM Tests")), QString::number(2 + added));
}

void TestServerTransfer::unfitFilesAddNothing_data()
{
    QTest::addColumn<QString>("file");
    // Absolute paths into the fixtures folder. The other rows name files in dir_ that the test
    // creates, or leaves missing.
    QTest::newRow("Access file without TestsExport (Jet 3)") << testsupport::fixturesDir() + QStringLiteral("/nwind.mdb");
    QTest::newRow("Access file without TestsExport (Jet 4)")
        << testsupport::fixturesDir() + QStringLiteral("/DateTestDatabase.mdb");
    QTest::newRow("SQLite file without TestsExport") << QStringLiteral("no-table.mdb");
    QTest::newRow("text where the test number belongs") << QStringLiteral("bad-number.mdb");
    QTest::newRow("not a database") << QStringLiteral("text.mdb");
    QTest::newRow("missing") << QStringLiteral("nowhere.mdb");
}

// Refused with nothing added, and the connection serves the next import.
void TestServerTransfer::unfitFilesAddNothing()
{
    QFETCH(QString, file);
    // Relative names are placed in dir_.
    const QString path = QFileInfo(file).isAbsolute() ? file : dir_.filePath(file);
    if (file == QLatin1StringView("no-table.mdb")) {
        // A readable SQLite file that has no TestsExport table.
        dbfixture::execRaw(path, {QStringLiteral("CREATE TABLE Other (x)")});
    } else if (file == QLatin1StringView("bad-number.mdb")) {
        // The second row puts text where SerialNo expects a number. The first row is valid, yet
        // the count below must stay 0, so the whole file is refused.
        dbfixture::execRaw(path, {QStringLiteral("CREATE TABLE TestsExport (DeviceID, SerialNo, DateTime,"
                                                 " AlcoholContent, ResultCode, TestMode)"),
                                  QStringLiteral("INSERT INTO TestsExport VALUES ('1-A', 1, '2016-05-12 10:00:00',"
                                                 " '0.1', 1, 'Авто'), ('1-A', 'два', '2016-05-12 10:00:00', '0.1', 1, 'Авто')")});
    } else if (file == QLatin1StringView("text.mdb")) {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        // Plain text, not a database.
        text.write("not a database at all\n");
    }
    QString name;
    Database server(freshStore(&name));
    const ExchangeOutcome outcome = exchange::importTests(server, path);
    QCOMPARE(outcome.status, ExchangeOutcome::Status::ImportFailed);
    QCOMPARE(outcome.added, 0);
    // No row of the refused file reached the server, not even a valid one.
    QCOMPARE(server_->psql(name, QStringLiteral("SELECT count(*) FROM Tests")), QStringLiteral("0"));

    // good.mdb is shared through dir_ and made only by the first data row; later rows reuse it.
    const QString good = dir_.filePath(QStringLiteral("good.mdb"));
    if (!QFile::exists(good)) {
        exchange::createExchangeFile(good);
        dbfixture::execRaw(good, {QStringLiteral("CREATE TABLE TestsExport (Counter, DeviceID, SerialNo, DateTime,"
                                                 " AlcoholContent, ResultCode, TestMode)"),
                                  insertInto(QStringLiteral("TestsExport"),
                                             {{"1-A", "1", "2016-05-12 10:00:00", "0.1", "1", "Авто"}})});
    }
    // Each data row has a fresh server database, so the one good row is added every time. This
    // shows the failed import left the connection usable.
    QCOMPARE(exchange::importTests(server, good).added, 1);
}

// A real Access file's TestsExport, once read, goes in as an exchange
// file's does.
void TestServerTransfer::accessRowsIntoServer()
{
    AccessTable table;
    // Columns as read from an Access file: integers as qint64 and DateTime as QDateTime rather
    // than text.
    table.columns = {{QStringLiteral("Counter"), QMetaType::fromType<qint64>()},
                     {QStringLiteral("DeviceID"), QMetaType::fromType<QString>()},
                     {QStringLiteral("SerialNo"), QMetaType::fromType<qint64>()},
                     {QStringLiteral("DateTime"), QMetaType::fromType<QDateTime>()},
                     {QStringLiteral("AlcoholContent"), QMetaType::fromType<QString>()},
                     {QStringLiteral("ResultCode"), QMetaType::fromType<qint64>()},
                     {QStringLiteral("TestMode"), QMetaType::fromType<QString>()}};
    // The second row's alcohol is a null QVariant, which prints as '-' below; the comma in 0,250
    // is kept as it is.
    table.rows = {
        {qint64(10), QStringLiteral("77-A"), qint64(1), QDateTime(QDate(2009, 3, 1), QTime(8, 30, 5)),
         QStringLiteral("0,250"), qint64(1), QStringLiteral("Авто")},
        {qint64(11), QStringLiteral("77-A"), qint64(2), QDateTime(QDate(2009, 3, 1), QTime(8, 31, 0)), QVariant(),
         qint64(0), QStringLiteral("Отказ")},
    };
    QString name;
    Database server(freshStore(&name));
    ExchangeOutcome outcome = exchange::importAccessTable(server, table);
    QCOMPARE(outcome.status, ExchangeOutcome::Status::Imported);
    QCOMPARE(outcome.added, 2);
    // DateTime comes back as text with seconds, in the form yyyy-MM-dd hh:mm:ss.
    QCOMPARE(serverRows(name), QStringLiteral("77-A|1|2009-03-01 08:30:05|0,250|1|Авто\n77-A|2|2009-03-01 08:31:00|-|0|Отказ"));
    // The same table a second time: both rows are read and both are known.
    outcome = exchange::importAccessTable(server, table);
    QCOMPARE(outcome.read, 2);
    QCOMPARE(outcome.added, 0);
}

PROMILOG_TEST_MAIN(TestServerTransfer)
#include "tst_servertransfer.moc"

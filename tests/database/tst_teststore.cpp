/*
 * Exercises teststore on SQLite file stores: the Jet text of the duplicate lookup, which
 * downloaded tests are added, when the ListQuery is given rows in committed batches, and what
 * survives a killed storing process. init builds a fresh numbered file with two known tests and
 * opens an unfiltered list over it for each case. cleanup restores the default locale and drops
 * the list before the database. The stored helper counts rows with a raw query that does not
 * depend on the list.
 */
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/JetTranslator.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"
#include "database/ScratchQuery.h"
#include "database/TestStore.h"
#include "workplace/DatabaseWording.h"

#include "DatabaseFixture.h"
#include "StoreChildRows.h"
#include "TestSupport.h"

#include <QProcess>
#include <QThread>

#include <csignal>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using dbfixture::row;

class TestTestStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statementText_data();
    void statementText();
    void storesOnlyUnknownTests_data();
    void storesOnlyUnknownTests();
    void eachRowIsStoredBeforeTheNextIsTested();
    void errorKeepsTheRowsStoredBefore();
    void batchEndsAtItsBound_data();
    void batchEndsAtItsBound();
    void lookupUsesTheIndex();
    void killedWhileStoring_data();
    void killedWhileStoring();

private:
    // Counts Tests rows matching a raw SQL condition; the default 1=1 counts them all.
    int stored(const QString &condition = QStringLiteral("1=1"));
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<ListQuery> list_;
    // Shared by init and killedWhileStoring, so every file name in dir_ is new.
    int run_ = 0;
};

namespace {
const QString device = QStringLiteral("123-A391");

// The instrument field is left empty because store takes the instrument as its own argument.
// Result 1, alcohol 0.412 and mode Авто are fixed.
TestRow test(int serial, const QString &when)
{
    return row(QString(), serial, when, 1, QStringLiteral("0.412"), QStringLiteral("Авто"));
}
} // namespace

void TestTestStore::init()
{
    const QString path = dir_.filePath(QStringLiteral("store%1.mdb").arg(++run_));
    // Two known tests with the same number and time, differing only by instrument; one instrument
    // holds an apostrophe.
    dbfixture::createWith(path, {row(device, 5, QStringLiteral("2016-05-17 09:05:07")),
                                 row(QStringLiteral("12'3-A391"), 5, QStringLiteral("2016-05-17 09:05:07"))});
    db_ = std::make_unique<Database>(path);
    db_->open();
    list_ = std::make_unique<ListQuery>(*db_);
    // The list is unfiltered, so recordCount counts every row in Tests.
    list_->setStatement(listStatement(FilterState{}));
    list_->open();
}

void TestTestStore::cleanup()
{
    // Cases change the default locale; restoring C keeps it from reaching the next case.
    QLocale::setDefault(QLocale::c());
    // The list goes first, because it was built on db_.
    list_.reset();
    db_.reset();
}

int TestTestStore::stored(const QString &condition)
{
    return ScratchQuery(*db_).open(QStringLiteral("SELECT Count(*) FROM Tests WHERE ") + condition)[0].value(0).toInt();
}

void TestTestStore::statementText_data()
{
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // The date is written as #MM/dd/yyyy# and the time as h:mm:ss with colons, whatever the
    // locale; the hour 9 has no leading zero.
    const QString plain = QStringLiteral(
        "SELECT TOP 1 [Counter] FROM Tests WHERE DeviceID='123-A391' AND SerialNo=17 AND "
        "DateValue([DateTime])=#05/17/2016# AND TimeValue([DateTime])='9:05:07'");
    QTest::newRow("russian settings") << device << QStringLiteral("ru_RU") << plain;
    QTest::newRow("settings with a dot as time separator") << device << QStringLiteral("fi_FI") << plain;
    // The instrument's apostrophe is doubled inside the SQL literal.
    QTest::newRow("apostrophe doubled") << QStringLiteral("12'3-A391") << QStringLiteral("ru_RU")
                                        << QString(plain).replace(QStringLiteral("123-A391"), QStringLiteral("12''3-A391"));
}

void TestTestStore::statementText()
{
    QFETCH(QString, deviceId);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(teststore::duplicateTestStatement(deviceId, 17, WallClock(QDate(2016, 5, 17), QTime(9, 5, 7))), expected);
}

void TestTestStore::storesOnlyUnknownTests_data()
{
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QList<TestRow>>("tests");
    QTest::addColumn<int>("added");
    QTest::newRow("known test") << device << QList<TestRow>{test(5, "2016-05-17 09:05:07")} << 0;
    QTest::newRow("known test of an instrument with an apostrophe")
        << QStringLiteral("12'3-A391") << QList<TestRow>{test(5, "2016-05-17 09:05:07")} << 0;
    QTest::newRow("other test number") << device << QList<TestRow>{test(6, "2016-05-17 09:05:07")} << 1;
    QTest::newRow("one second later") << device << QList<TestRow>{test(5, "2016-05-17 09:05:08")} << 1;
    QTest::newRow("same time, other day") << device << QList<TestRow>{test(5, "2016-05-18 09:05:07")} << 1;
    // Same clock digits but twelve hours on, so 09 and 21 must not be confused.
    QTest::newRow("same time twelve hours on") << device << QList<TestRow>{test(5, "2016-05-17 21:05:07")} << 1;
    QTest::newRow("other instrument") << QStringLiteral("77-A391") << QList<TestRow>{test(5, "2016-05-17 09:05:07")} << 1;
    // Each row is stored before the next one is checked, so the repeat is caught and only 1 is
    // added.
    QTest::newRow("the same new test twice in one download")
        << device << QList<TestRow>{test(9, "2016-05-20 00:00:00"), test(9, "2016-05-20 00:00:00")} << 1;
    // The row with an unparsable date counts as loaded but is not added.
    QTest::newRow("test without a date") << device << QList<TestRow>{test(9, "not a date")} << 0;
    QTest::newRow("empty download") << device << QList<TestRow>{} << 0;
}

void TestTestStore::storesOnlyUnknownTests()
{
    QFETCH(QString, deviceId);
    QFETCH(QList<TestRow>, tests);
    QFETCH(int, added);
    // Regional settings with another time separator change nothing.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Passing the list lets store give it the new rows, so recordCount grows along with the file.
    const teststore::Counts first = teststore::store(*db_, deviceId, tests, {}, list_.get());
    QCOMPARE(first.loaded, tests.size());
    QCOMPARE(first.added, added);
    QCOMPARE(stored(), 2 + added);
    QCOMPARE(list_->recordCount(), 2 + added);
    // New rows come after the two from init, at row 2 onward.
    for (int i = 0; i < added; ++i)
        QCOMPARE(list_->row(2 + i).deviceId, deviceId);

    // The second pass under another locale must find every row just added, or they would be stored
    // twice.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const teststore::Counts again = teststore::store(*db_, deviceId, tests, {}, list_.get());
    QCOMPARE(again.added, 0);
    QCOMPARE(stored(), 2 + added);
}

void TestTestStore::eachRowIsStoredBeforeTheNextIsTested()
{
    // The middle test is the known one from init.
    const QList<TestRow> tests{test(1, "2016-06-01 08:00:00"), test(5, "2016-05-17 09:05:07"),
                               test(2, "2016-06-01 08:01:00")};
    QList<int> addedSoFar;
    QList<int> inFile;
    const teststore::Counts counts = teststore::store(
        *db_, device, tests,
        [&](const teststore::Counts &c) {
            addedSoFar << c.added;
            inFile << stored(QStringLiteral("DeviceID='123-A391'"));
        },
        list_.get());
    // Progress comes once per test: 1 after the first, still 1 after the known one, 2 after the
    // third. The file count follows it from init's single 123-A391 row, so each added row is
    // already in the file when its progress arrives.
    QCOMPARE(addedSoFar, (QList<int>{1, 1, 2}));
    QCOMPARE(inFile, (QList<int>{2, 2, 3}));
    QCOMPARE(counts.added, 2);
    // Row 2 is the first added after the two from init; every field of test 1 must have survived.
    const TestRow first = list_->row(2);
    QCOMPARE(first.serialNo, 1);
    QCOMPARE(first.alcoholContent, QStringLiteral("0.412"));
    QCOMPARE(first.resultCode, 1);
    QCOMPARE(first.testMode, QStringLiteral("Авто"));
    QCOMPARE(first.dateTime, WallClock(QDate(2016, 6, 1), QTime(8, 0)));
}

void TestTestStore::errorKeepsTheRowsStoredBefore()
{
    QSqlQuery trigger(db_->connection());
    // The trigger makes the insert of test number 3 fail with a message, standing in for a write
    // error.
    QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER NoThree BEFORE INSERT ON Tests WHEN NEW.SerialNo=3 "
                                        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    trigger.finish();
    int progressed = 0;
    try {
        teststore::store(*db_, device,
                         {test(1, "2016-06-01 08:00:00"), test(2, "2016-06-01 08:01:00"),
                          test(3, "2016-06-01 08:02:00"), test(4, "2016-06-01 08:03:00")},
                         [&](const teststore::Counts &) { ++progressed; }, list_.get());
        QFAIL("the error was swallowed");
    } catch (const DatabaseError &e) {
        // The message shown for the error must carry the database's own text.
        QVERIFY2(workplace::message(e).contains(QStringLiteral("disk is full")), qPrintable(workplace::message(e)));
    }
    // Progress came for tests 1 and 2 only; test 3 threw and test 4 was never reached.
    QCOMPARE(progressed, 2);
    QCOMPARE(stored(QStringLiteral("SerialNo IN (1, 2)")), 2);
    QCOMPARE(stored(QStringLiteral("SerialNo IN (3, 4)")), 0);
    // The list holds the two rows from init and the two stored before the error.
    QCOMPARE(list_->recordCount(), 4);
}

void TestTestStore::batchEndsAtItsBound_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pauseMs"); // the storing is held up this long after the first test
    QTest::addColumn<QList<int>>("listed"); // rows the list has been given after each test
    // A bound of two rows: the list grows by two after tests 2 and 4, and the fifth test arrives
    // when store ends, giving 2, 4, 4, 6, 6, 7.
    QTest::newRow("by rows") << 2 << 0 << QList<int>{2, 4, 4, 6, 6, 7};
    // The row bound is out of reach and the age bound is 250 ms. The 300 ms pause after test 1
    // ages the batch, so tests 1 and 2 are committed together after test 2, and the rest only at
    // the end.
    QTest::newRow("by age") << 1000 << 300 << QList<int>{2, 4, 4, 4, 4, 7};
}

// The list is given a batch's rows when it is committed.
void TestTestStore::batchEndsAtItsBound()
{
    QFETCH(int, rows);
    QFETCH(int, pauseMs);
    QFETCH(QList<int>, listed);
    QList<TestRow> tests;
    // Five new tests, at 08:01 through 08:05.
    for (int serial = 1; serial <= 5; ++serial)
        tests << test(serial, QStringLiteral("2016-06-01 08:0%1:00").arg(serial));
    QList<int> seen;
    teststore::store(
        *db_, device, tests,
        [&](const teststore::Counts &c) {
            // Recorded before the pause, so the first entry shows the list before any commit.
            seen << list_->recordCount();
            if (c.loaded == 1)
                QThread::msleep(pauseMs);
        },
        list_.get(), teststore::Batching{rows, std::chrono::milliseconds(250)});
    // Once store returns, the last batch is committed as well: 2 + 5 = 7.
    seen << list_->recordCount();
    QCOMPARE(seen, listed);
}

void TestTestStore::lookupUsesTheIndex()
{
    // The Jet text is translated into the store's SQL, and its first statement is planned.
    const QString sql = jet::translate(teststore::duplicateTestStatement(
                                           device, 5, WallClock(QDate(2016, 5, 17), QTime(9, 5, 7))))
                            .statements.first();
    QSqlQuery plan(db_->connection());
    QVERIFY(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
    QStringList details;
    while (plan.next())
        details << plan.value(3).toString();
    // Both equalities must be served by the index on instrument and test number.
    QVERIFY2(details.join(QLatin1Char('|')).contains(QStringLiteral("USING INDEX TestsDeviceSerial (DeviceID=? AND SerialNo=?)")),
             qPrintable(details.join(QLatin1Char('|'))));
    // No step of the plan may scan a table.
    for (const QString &d : std::as_const(details))
        QVERIFY2(!d.startsWith(QStringLiteral("SCAN")), qPrintable(d));
}

void TestTestStore::killedWhileStoring_data()
{
    QTest::addColumn<int>("killAt");   // the child kills itself once this test is handled
    QTest::addColumn<int>("killAfter"); // or is killed once it has printed this many
    // The self-kill points sit on the child's batch size: before the first commit, just after one,
    // and one test short of the fourth.
    constexpr int batch = storechild::batchRows;
    QTest::newRow("first test, nothing committed") << 1 << 0;
    QTest::newRow("first test after a commit") << batch + 1 << 0;
    QTest::newRow("last test before a commit") << 4 * batch - 1 << 0;
    // In the outside kills, this process ends the child after enough output lines. The rows kept
    // are then only checked to be whole batches.
    QTest::newRow("from outside, early") << 0 << 300;
    QTest::newRow("from outside, late") << 0 << 1800;
}

// Whenever the process dies, the file holds whole batches and nothing of the
// one in flight, and storing the download again adds exactly what is missing.
void TestTestStore::killedWhileStoring()
{
    QFETCH(int, killAt);
    QFETCH(int, killAfter);
    constexpr int count = 3000;
    const QString path = dir_.filePath(QStringLiteral("killed%1.mdb").arg(++run_));
    Database::create(path);

    QProcess child;
    // store_child is expected next to the test binary. It receives the file, the test count and
    // the kill point.
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_child"),
                {path, QString::number(count), QString::number(killAt)});
    QVERIFY(child.waitForStarted());
    if (killAfter > 0) {
        int printed = 0;
        // Reads the child's output until enough lines have arrived, or until 10 s pass without
        // any.
        while (printed < killAfter && child.waitForReadyRead(10000))
            printed += int(child.readAll().count('\n'));
        QCOMPARE_GE(printed, killAfter);
        ::kill(pid_t(child.processId()), SIGKILL);
    }
    QVERIFY(child.waitForFinished(30000));
    // Either way the child must end by a signal, never by a normal exit.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    Database database(path);
    database.open();
    QSqlQuery check(database.connection());
    // SQLite's own check that the interrupted writes left the file undamaged.
    QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
    QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
    check.finish();

    // The same download the child was storing, rebuilt by the shared storechild code.
    const QList<TestRow> download = storechild::download(count);
    ListQuery everything(database);
    everything.setStatement(listStatement(FilterState{}));
    everything.open();
    const int kept = everything.recordCount();
    if (killAt > 0)
        QCOMPARE(kept, killAt / storechild::batchRows * storechild::batchRows);
    QCOMPARE(kept % storechild::batchRows, 0);
    for (int i = 0; i < kept; ++i) {
        const TestRow row = everything.row(i);
        // Test numbers start at 1, so test number n is download entry n - 1.
        const TestRow &sent = download.at(row.serialNo - 1);
        QCOMPARE(row.deviceId, storechild::device);
        QCOMPARE(row.dateTime, sent.dateTime);
        QCOMPARE(row.alcoholContent, sent.alcoholContent);
        QCOMPARE(row.resultCode, sent.resultCode);
        QCOMPARE(row.testMode, sent.testMode);
    }

    // Storing the full download again must add exactly the missing tests, count - kept, ending
    // with 3000 distinct test numbers.
    const teststore::Counts again = teststore::store(database, storechild::device, download, {}, &everything);
    QCOMPARE(again.added, count - kept);
    QCOMPARE(everything.recordCount(), count);
    QCOMPARE(ScratchQuery(database).open(QStringLiteral("SELECT Count(DISTINCT SerialNo) FROM Tests"))[0].value(0).toInt(),
             count);
}

PROMILOG_TEST_MAIN(TestTestStore)
#include "tst_teststore.moc"

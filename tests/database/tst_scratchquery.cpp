#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/JetLiteral.h"
#include "database/ScratchQuery.h"
#include "workplace/DatabaseWording.h"

#include "DatabaseFixture.h"
#include "TestSupport.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using dbfixture::row;

class TestScratchQuery : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsRows();
    void dateAndTimeParts_data();
    void dateAndTimeParts();
    void exportAndImportThroughOtherFiles();
    void missingSourceIsNeverCreated();
    void failedMakeTableLeavesNothing();
    void errorsCarryTheDatabaseMessage();

private:
    int count(const QString &jet);
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<Database> db_;
    int run_ = 0;
};

void TestScratchQuery::init()
{
    path_ = dir_.filePath(QStringLiteral("prom%1.mdb").arg(++run_));
    dbfixture::createWith(path_, {
        row(QStringLiteral("123-A391"), 1, QStringLiteral("2016-05-17 09:05:07"), 0, QStringLiteral("0.000")),
        row(QStringLiteral("123-A391"), 2, QStringLiteral("2016-05-17 21:05:07"), 1, QStringLiteral("0.412")),
        row(QStringLiteral("12'3-A391"), 1, QStringLiteral("2016-05-18 00:00:00"), 4, QStringLiteral("---")),
        row(QStringLiteral("200-A391"), 0, QStringLiteral("2016-05-18 10:00:00"), 2, QStringLiteral("0.000")),
    });
    db_ = std::make_unique<Database>(path_);
    db_->open();
}

void TestScratchQuery::cleanup()
{
    db_.reset();
}

int TestScratchQuery::count(const QString &jet)
{
    const QList<QSqlRecord> rows = ScratchQuery(*db_).open(jet);
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

void TestScratchQuery::readsRows()
{
    ScratchQuery scratch(*db_);
    QStringList devices;
    for (const QSqlRecord &r : scratch.open(QStringLiteral("SELECT DISTINCT Tests.DeviceID FROM Tests")))
        devices << r.value(QStringLiteral("DeviceID")).toString();
    devices.sort();
    QCOMPARE(devices, (QStringList{"12'3-A391", "123-A391", "200-A391"}));
    QCOMPARE(scratch.open(QStringLiteral("SELECT TOP 2 * FROM Tests ORDER BY SerialNo DESC")).size(), 2);
    // Row by row, the same rows in the same order.
    const QString ordered = QStringLiteral("SELECT DeviceID, SerialNo FROM Tests ORDER BY SerialNo DESC, DeviceID");
    QStringList recorded;
    for (const QSqlRecord &r : scratch.open(ordered))
        recorded << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString();
    QStringList streamed;
    scratch.forEachRow(ordered, [&](const QSqlQuery &fetched) {
        streamed << fetched.value(0).toString() + QLatin1Char('/') + fetched.value(1).toString();
    });
    QCOMPARE(streamed, recorded);
    QCOMPARE(streamed.size(), 4);
    QCOMPARE(scratch.execute(QStringLiteral("DELETE FROM Tests WHERE DeviceID=") + jet::quoted(QStringLiteral("12'3-A391"))), 1);
    QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Tests")), 3);
}

void TestScratchQuery::dateAndTimeParts_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("matches");
    QTest::newRow("day and time, hour without zero")
        << QStringLiteral("DateValue([DateTime])=#05/17/2016# AND TimeValue([DateTime])='9:05:07'") << 1;
    QTest::newRow("time with zero") << QStringLiteral("TimeValue([DateTime])='09:05:07'") << 1;
    QTest::newRow("one second off") << QStringLiteral("TimeValue([DateTime])='9:05:08'") << 0;
    QTest::newRow("evening is not morning") << QStringLiteral("TimeValue([DateTime])='21:05:07'") << 1;
    QTest::newRow("other day") << QStringLiteral("DateValue([DateTime])=#05/16/2016#") << 0;
    QTest::newRow("day of a midnight test") << QStringLiteral("DateValue(DateTime)=#05/18/2016#") << 2;
    QTest::newRow("inclusive midnight bound") << QStringLiteral("DateTime<=#05/18/2016#") << 3;
    QTest::newRow("Is Null and <>") << QStringLiteral("TestMode Is Null OR SerialNo<>1") << 2;
}

void TestScratchQuery::dateAndTimeParts()
{
    QFETCH(QString, condition);
    QFETCH(int, matches);
    QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Tests WHERE ") + condition), matches);
}

void TestScratchQuery::exportAndImportThroughOtherFiles()
{
    ScratchQuery scratch(*db_);
    const QString file = dir_.filePath(QStringLiteral("it's %1.mdb").arg(run_));
    QCOMPARE(scratch.execute(QStringLiteral("Select Tests.* INTO TestsExport IN ") + jet::quoted(file)
                             + QStringLiteral(" From Tests where ( (Tests.DateTime>=#05/17/2016#) AND "
                                              "(Tests.DateTime<=#05/18/2016#) )")),
             3);
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM TestsExport IN ") + jet::quoted(file)), 3);

    // The other file is let go of as soon as the statement has run.
    try {
        Database other(file);
        other.open();
        QFAIL("an export file without table Tests opened as a test database");
    } catch (const DatabaseError &e) {
        QVERIFY2(workplace::message(e).contains(QStringLiteral("нет таблицы Tests")), qPrintable(workplace::message(e)));
        QCOMPARE(e.kind(), DatabaseError::Kind::NoTestsTable);
    }

    scratch.execute(QStringLiteral("DELETE FROM Tests WHERE SerialNo=2"));
    QCOMPARE(scratch.execute(QStringLiteral("SELECT * INTO ExportTable FROM TestsExport IN ") + jet::quoted(file)), 3);
    QCOMPARE(scratch.execute(QStringLiteral("UPDATE ExportTable SET Counter = Null")), 3);
    const QString gap = QLatin1Char(' ') + QString(8, QLatin1Char('\t')) + QStringLiteral("  ");
    const QString append = QStringLiteral("INSERT INTO Tests  ") + QString(8, QLatin1Char('\t'))
        + QStringLiteral("  SELECT ExportTable.*") + gap + QStringLiteral("FROM ExportTable LEFT JOIN Tests ON") + gap
        + QStringLiteral("(ExportTable.SerialNo = Tests.SerialNo) AND") + gap
        + QStringLiteral("(ExportTable.DeviceID = Tests.DeviceID) AND") + gap
        + QStringLiteral("(ExportTable.DateTime = Tests.DateTime) AND") + gap
        + QStringLiteral("(ExportTable.AlcoholContent = Tests.AlcoholContent)") + gap
        + QStringLiteral("WHERE (Tests.Counter Is Null);");
    QCOMPARE(scratch.execute(append), 1);
    QCOMPARE(scratch.execute(append), 0);
    scratch.execute(QStringLiteral("DROP TABLE ExportTable"));
    QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Tests WHERE SerialNo=2 AND AlcoholContent='0.412'")), 1);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, scratch.execute(QStringLiteral("DROP TABLE ExportTable")));
}

void TestScratchQuery::missingSourceIsNeverCreated()
{
    const QString missing = dir_.filePath(QStringLiteral("missing.mdb"));
    ScratchQuery scratch(*db_);
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             scratch.execute(QStringLiteral("SELECT * INTO ExportTable FROM TestsExport IN ") + jet::quoted(missing)));
    QVERIFY(!QFileInfo::exists(missing));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, scratch.open(QStringLiteral("SELECT * FROM ExportTable")));
}

void TestScratchQuery::failedMakeTableLeavesNothing()
{
    ScratchQuery scratch(*db_);
    QCOMPARE(scratch.execute(QStringLiteral("SELECT * INTO Copy FROM Tests WHERE SerialNo=1")), 2);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, scratch.execute(QStringLiteral("SELECT * INTO Copy FROM Tests")));
    QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Copy")), 2);
    // A make-table whose select fails leaves no table behind.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             scratch.execute(QStringLiteral("SELECT *, 1/0 + Nothing AS X INTO Broken FROM Tests")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, scratch.open(QStringLiteral("SELECT * FROM Broken")));
}

void TestScratchQuery::errorsCarryTheDatabaseMessage()
{
    ScratchQuery scratch(*db_);
    try {
        scratch.open(QStringLiteral("SELECT * FROM NoSuchTable"));
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QVERIFY2(workplace::message(e).contains(QStringLiteral("NoSuchTable")), qPrintable(workplace::message(e)));
        QCOMPARE(e.kind(), DatabaseError::Kind::StatementFailed);
    }
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             scratch.forEachRow(QStringLiteral("SELECT * FROM NoSuchTable"), [](const QSqlQuery &) {}));
    Database missing(dir_.filePath(QStringLiteral("missing.mdb")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, ScratchQuery(missing).open(QStringLiteral("SELECT 1")));
    QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("missing.mdb"))));
}

PROMILOG_TEST_MAIN(TestScratchQuery)
#include "tst_scratchquery.moc"

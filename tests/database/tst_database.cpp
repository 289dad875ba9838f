/*
 * Checks Database against real SQLite files in one temporary folder. create writes the Tests table
 * and its two indexes with fixed statement text, and it refuses a path that already exists. open
 * sorts unusable files into DatabaseError kinds without creating or changing them. A file held by
 * one Database cannot be opened by a second until the first closes. The write-ahead log leaves no
 * file beside the database once it is closed.
 */
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/JetTranslator.h"
#include "database/ListStatement.h"
#include "workplace/DatabaseWording.h"

#include "DatabaseFixture.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

// Needed so these types can serve as data columns in QTest tables.
Q_DECLARE_METATYPE(FilterState)
Q_DECLARE_METATYPE(DatabaseError::Kind)

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void createMakesTableAndIndexes();
    void createWritesTheSchemaOfEarlierFiles_data();
    void createWritesTheSchemaOfEarlierFiles();
    void dateSortReadsOnlyTheIndex_data();
    void dateSortReadsOnlyTheIndex();
    void createRefusesExistingFile();
    void openRejects_data();
    void openRejects();
    void secondConnectionIsRefused();
    void nothingStaysBesideTheFile();

private:
    // Shared by every slot. Each slot or data row picks its own file name, because create refuses
    // a path that already exists.
    QTemporaryDir dir_;
};

namespace {
// Gives an empty array when the file cannot be read, so a missing file compares as empty.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

void TestDatabase::createMakesTableAndIndexes()
{
    const QString path = dir_.filePath(QStringLiteral("new.mdb"));
    Database::create(path);
    Database db(path);
    db.open();
    QVERIFY(db.isOpen());
    QSqlQuery q(db.connection());
    // Sorted by name, so the comparison does not depend on the order the indexes were created in.
    QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='Tests' ORDER BY name")));
    QStringList indexes;
    while (q.next())
        indexes << q.value(0).toString();
    QCOMPARE(indexes, (QStringList{QStringLiteral("TestsDateTime"), QStringLiteral("TestsDeviceSerial")}));
    // Naming all seven columns checks that they exist, and getting no row shows the new file is
    // empty.
    QVERIFY(q.exec(QStringLiteral("SELECT Counter, DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode FROM Tests")));
    QVERIFY(!q.next());
}

void TestDatabase::createWritesTheSchemaOfEarlierFiles_data()
{
    // sqlite_master keeps each statement's text as written; files created
    // before must read the same as files created now.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sql");
    QTest::newRow("table") << QStringLiteral("Tests")
                           << QStringLiteral("CREATE TABLE Tests (Counter INTEGER PRIMARY KEY AUTOINCREMENT, DeviceID TEXT "
                                             "COLLATE NOCASE, SerialNo INTEGER, DateTime TEXT, AlcoholContent TEXT, "
                                             "ResultCode INTEGER, TestMode TEXT)");
    QTest::newRow("instrument index") << QStringLiteral("TestsDeviceSerial")
                                      << QStringLiteral("CREATE INDEX TestsDeviceSerial ON Tests (DeviceID, SerialNo)");
    QTest::newRow("date index") << QStringLiteral("TestsDateTime")
                                << QStringLiteral("CREATE INDEX TestsDateTime ON Tests (DateTime, SerialNo)");
}

void TestDatabase::createWritesTheSchemaOfEarlierFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, sql);
    // One file per data row, with spaces turned into hyphens: the row "date index" writes
    // schema-date-index.mdb.
    const QString path = dir_.filePath(QStringLiteral("schema-%1.mdb").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    Database::create(path);
    Database db(path);
    db.open();
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"));
    q.addBindValue(name);
    QVERIFY(q.exec());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), sql);
}

void TestDatabase::dateSortReadsOnlyTheIndex_data()
{
    QTest::addColumn<FilterState>("filter");
    QTest::addColumn<QString>("orderBy");
    FilterState week;
    week.dateFilterOn = true;
    week.from = QDate(2016, 5, 12);
    week.to = QDate(2016, 5, 19);
    QTest::newRow("every test, oldest first") << FilterState{} << QStringLiteral("ORDER BY DateTime");
    QTest::newRow("every test, newest first") << FilterState{} << QStringLiteral("ORDER BY DateTime DESC");
    QTest::newRow("a week, oldest first") << week << QStringLiteral("ORDER BY DateTime");
}

// A click on the date title over a large file must neither sort in a
// temporary tree nor fetch each row to test its SerialNo.
void TestDatabase::dateSortReadsOnlyTheIndex()
{
    QFETCH(FilterState, filter);
    QFETCH(QString, orderBy);
    const QString path = dir_.filePath(QStringLiteral("plan.mdb"));
    // All data rows share plan.mdb, so the previous row's file is removed; otherwise create would
    // refuse it.
    QFile::remove(path);
    Database::create(path);
    Database db(path);
    db.open();
    const QString keys = jet::keySelect(withOrderBy(listStatement(filter), orderBy));
    QSqlQuery q(db.connection());
    // Each row of SQLite's query plan carries the step's text in column 3.
    QVERIFY2(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + keys), qPrintable(keys));
    QStringList plan;
    while (q.next())
        plan << q.value(3).toString();
    const QString shown = keys + QStringLiteral(": ") + plan.join(QStringLiteral("; "));
    // A single step means no extra step that sorts in a temporary tree. Reading through the
    // covering index means no row has to be fetched.
    QVERIFY2(plan.size() == 1, qPrintable(shown));
    QVERIFY2(plan.first().contains(QStringLiteral("USING COVERING INDEX TestsDateTime")), qPrintable(shown));
}

void TestDatabase::createRefusesExistingFile()
{
    const QString path = dir_.filePath(QStringLiteral("existing.mdb"));
    write(path, "keep me");
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Database::create(path));
    QCOMPARE(contents(path), QByteArray("keep me"));
}

void TestDatabase::openRejects_data()
{
    QTest::addColumn<QByteArray>("bytes");   // file contents; null: no file at all
    QTest::addColumn<QString>("reason");
    QTest::addColumn<DatabaseError::Kind>("kind");

    QTest::newRow("missing file") << QByteArray() << QStringLiteral("файл не найден") << DatabaseError::Kind::FileMissing;
    QTest::newRow("empty file") << QByteArray("") << QStringLiteral("не является базой данных")
                                << DatabaseError::Kind::NotADatabase;
    QTest::newRow("text file") << QByteArray("DeviceID;SerialNo\n123-A391;1\n") << QStringLiteral("не является базой данных")
                               << DatabaseError::Kind::NotADatabase;
    // A correct 16-byte SQLite header followed by filler, 4096 bytes in all: the header passes,
    // but the page behind it does not.
    QByteArray damaged("SQLite format 3\0", 16);
    damaged += QByteArray(4080, '\x5a');
    QTest::newRow("damaged database") << damaged << QStringLiteral("повреждён") << DatabaseError::Kind::Unrecognised;
}

void TestDatabase::openRejects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QFETCH(DatabaseError::Kind, kind);
    const QString path = dir_.filePath(QStringLiteral("bad-%1.mdb").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    // QByteArray() is null and means no file. QByteArray("") is empty but not null, so the
    // empty-file row writes a zero-byte file.
    if (!bytes.isNull())
        write(path, bytes);
    Database db(path);
    try {
        db.open();
        QFAIL("open() accepted the file");
    } catch (const DatabaseError &e) {
        QVERIFY2(workplace::message(e).startsWith(QStringLiteral("Не удалось открыть базу данных ")), qPrintable(workplace::message(e)));
        QVERIFY2(workplace::message(e).contains(reason), qPrintable(workplace::message(e)));
        QCOMPARE(e.kind(), kind);
        // The error carries the absolute path of the file.
        QCOMPARE(e.path(), QFileInfo(path).absoluteFilePath());
    }
    QVERIFY(!db.isOpen());
    // open must neither create a missing file nor change a bad one.
    QCOMPARE(QFileInfo::exists(path), !bytes.isNull());
    if (!bytes.isNull())
        QCOMPARE(contents(path), bytes);
}

void TestDatabase::secondConnectionIsRefused()
{
    const QString path = dir_.filePath(QStringLiteral("held.mdb"));
    dbfixture::createWith(path, {dbfixture::row(QStringLiteral("1-A391"), 1, QStringLiteral("2016-05-17 09:05:07"))});
    {
        const QString other = dir_.filePath(QStringLiteral("no-tests.mdb"));
        dbfixture::execRaw(other, {QStringLiteral("CREATE TABLE Other (x)")});
        Database noTests(other);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, noTests.open());
    }
    Database first(path);
    first.open();
    Database second(path);
    try {
        second.open();
        QFAIL("a second connection opened a held file");
    } catch (const DatabaseError &e) {
        QVERIFY2(workplace::message(e).contains(QStringLiteral("занята другой программой")), qPrintable(workplace::message(e)));
        QCOMPARE(e.kind(), DatabaseError::Kind::HeldByOther);
    }
    QVERIFY(first.isOpen());
    QSqlQuery q(first.connection());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Tests")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // Ends the query before close, so no statement is still active on the connection.
    q.finish();
    first.close();
    // Once first has closed the file, the hold is gone, and the same second object can now open
    // it.
    second.open();
    QVERIFY(second.isOpen());
}

// The write-ahead log keeps its index in memory while the file is held,
// and the log goes when the file is let go: backups and restores see the
// database as one file.
void TestDatabase::nothingStaysBesideTheFile()
{
    const QString path = dir_.filePath(QStringLiteral("alone.mdb"));
    dbfixture::createWith(path, {dbfixture::row(QStringLiteral("1-A391"), 1, QStringLiteral("2016-05-17 09:05:07"))});
    {
        Database db(path);
        db.open();
        QSqlQuery q(db.connection());
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        // A write while the file is held, so the log is in use when the side files are checked.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM Tests")));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-shm")));
        q.finish();
        db.close();
    }
    // After close, neither the log nor a rollback journal remains beside the file.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    Database again(path);
    again.open();
    QSqlQuery q(again.connection());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Tests")) && q.next());
    // The deletion reached the main file, even though the log is gone.
    QCOMPARE(q.value(0).toInt(), 0);
}

PROMILOG_TEST_MAIN(TestDatabase)
#include "tst_database.moc"

/*
 * Tests Restore, which replaces a database with one of its backup copies in two steps.
 * prepare(now) checks the chosen copy and sets the current database aside as a copy, while the
 * Database stays open. replace() then puts the restored data in place and closes the Database.
 * Each newCase has a three-test database and one Delete copy taken an hour before now. The tests
 * cover a normal restore, refused copies that must change nothing, a database too damaged to open,
 * a database held by another Database object, and pruning during prepare removing the chosen copy.
 */
#include "backup/AutomaticCopies.h"
#include "backup/CopyCheck.h"
#include "backup/CopyNames.h"
#include "backup/Restore.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "workplace/DatabaseWording.h"

#include "DatabaseFixture.h"
#include "TestSupport.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace backup;
using dbfixture::row;

namespace {

// Every prepare and prune uses this fixed time, and newCase's copy is dated one hour before it.
const QDateTime now(QDate(2024, 3, 1), QTime(12, 0));

// Serial numbers come back as strings in ascending order, so comparisons read like "1", "2", "3".
QStringList serials(Database &database)
{
    QSqlQuery query(database.connection());
    query.exec(QStringLiteral("SELECT SerialNo FROM Tests ORDER BY SerialNo"));
    QStringList found;
    while (query.next())
        found.append(query.value(0).toString());
    return found;
}

// The serial number goes straight into the SQL text, and QVERIFY only ends this helper on failure.
void deleteTest(Database &database, int serialNo)
{
    QSqlQuery query(database.connection());
    QVERIFY(query.exec(QStringLiteral("DELETE FROM Tests WHERE SerialNo = %1").arg(serialNo)));
}

} // namespace

class TestRestore : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    int cases_ = 0;

    struct Case {
        QString database;
        BackupPlace place;
        QString copy;  // taken while the database held tests 1, 2 and 3
    };
    // No backups folder is made here; makeCopy creates the default one. The Database used for the
    // copy closes when newCase returns, so each test opens the file anew.
    Case newCase()
    {
        const QString folder = dir_.filePath(QStringLiteral("case%1").arg(++cases_));
        QDir().mkpath(folder);
        Case c;
        c.database = folder + QStringLiteral("/prom.mdb");
        dbfixture::createWith(c.database, {row(QStringLiteral("123-A391"), 1, QStringLiteral("2024-02-28 08:00:00")),
                                           row(QStringLiteral("123-A391"), 2, QStringLiteral("2024-02-29 09:00:00")),
                                           row(QStringLiteral("77-A391"), 3, QStringLiteral("2024-03-01 10:00:00"))});
        c.place.folder = folder + QStringLiteral("/backups");
        c.place.prefix = copyPrefix(c.database);
        Database database(c.database);
        c.copy = makeCopy(database, c.place, CopyKind::Delete, now.addSecs(-3600)).path;
        return c;
    }

    // Joins the backup folder's and the database folder's listings, so a comparison catches a new
    // file in either place, such as a leftover .part file.
    QStringList folderFiles(const Case &c) const
    {
        QStringList files = QDir(c.place.folder).entryList(QDir::Files, QDir::Name);
        files += QDir(QFileInfo(c.database).absolutePath()).entryList(QDir::Files, QDir::Name);
        return files;
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void deletedTestsComeBack()
    {
        Case c = newCase();
        Database database(c.database);
        database.open();
        deleteTest(database, 2);

        Restore restore(database, c.copy, c.place);
        // prepare reports what the copy holds (3 tests) before anything is replaced.
        restore.prepare(now);
        QCOMPARE(restore.restored().tests, 3);
        QVERIFY(database.isOpen());  // still in use until the replacement
        restore.replace();
        // replace closes the program's Database, and the test must reopen it to read the restored
        // rows.
        QVERIFY(!database.isOpen());
        database.open();
        QCOMPARE(serials(database), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

        // The database as it was, without test 2, went aside as a copy.
        QVERIFY(restore.setAside().endsWith(QStringLiteral("-restore.mdb")));
        // The copy set aside holds the database as it was just before the restore, with test 2
        // already deleted, so 2 tests.
        QCOMPARE(checkCopy(restore.setAside()).tests, 2);
        QVERIFY(QFileInfo::exists(c.copy));
        // The temporary file beside the database is gone once replace has finished.
        QVERIFY(!QFileInfo::exists(c.database + QStringLiteral(".restore.part")));
    }

    void refusedCopyChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated") << QStringLiteral("truncate") << QStringLiteral("обрезан");
        QTest::newRow("made by a newer version") << QStringLiteral("newer") << QStringLiteral("более новой версией");
        QTest::newRow("the database itself") << QStringLiteral("self") << QStringLiteral("это сама база данных");
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("не найден");
    }

    void refusedCopyChangesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        Case c = newCase();
        QString copy = c.copy;
        // Cuts the last 4096 bytes from the copy.
        if (damage == QLatin1String("truncate")) {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(file.size() - 4096));
        } else if (damage == QLatin1String("newer")) {
            // Sets a user_version that, per the expected reason, marks a copy from a newer
            // version.
            dbfixture::execRaw(copy, {QStringLiteral("PRAGMA user_version = 7")});
        } else if (damage == QLatin1String("self")) {
            // Offers the database file itself as the copy.
            copy = c.database;
        } else {
            QVERIFY(QFile::remove(copy));
        }
        // Test 2 is deleted after the damage, so the checks below show the live data and files are
        // untouched.
        Database database(c.database);
        database.open();
        deleteTest(database, 2);
        const QStringList before = folderFiles(c);

        Restore restore(database, copy, c.place);
        try {
            restore.prepare(now);
            QFAIL("the copy was taken");
        } catch (const DatabaseError &error) {
            QVERIFY2(workplace::message(error).contains(reason), qPrintable(workplace::message(error)));
        }
        // After a refused prepare, replace must also throw rather than run.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, restore.replace());
        QVERIFY(database.isOpen());
        QCOMPARE(serials(database), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        QCOMPARE(folderFiles(c), before);
    }

    void damagedDatabaseIsReplacedAndKept()
    {
        Case c = newCase();
        {
            QFile file(c.database);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(100));
            // 4000 bytes of 0xee from offset 100 spoil the file enough that open throws.
            file.write(QByteArray(4000, '\xee'));
        }
        // Reads the damaged bytes before the restore, to compare them with the file set aside
        // later.
        const QByteArray damaged = [&] {
            QFile file(c.database);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        Database database(c.database);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, database.open());

        Restore restore(database, c.copy, c.place);
        // prepare and replace work even though this Database never opened.
        restore.prepare(now);
        restore.replace();
        database.open();
        QCOMPARE(serials(database).size(), 3);
        // The damaged file is kept as it was, and pruning leaves it alone.
        QVERIFY(restore.setAside().endsWith(QStringLiteral("-damaged.mdb")));
        QFile aside(restore.setAside());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), damaged);
        // With a limit of 1, pruning Restore copies must still leave the Damaged copy alone.
        c.place.operationCopies = 1;
        pruneCopies(c.place, CopyKind::Restore, now);
        QVERIFY(QFileInfo::exists(restore.setAside()));
    }

    void databaseHeldElsewhereIsRefused()
    {
        Case c = newCase();
        Database holder(c.database);
        // holder keeps the file open, so restoring through a second Database must be refused as
        // busy.
        holder.open();
        Database database(c.database);
        Restore restore(database, c.copy, c.place);
        try {
            restore.prepare(now);
            QFAIL("the restore went ahead");
        } catch (const DatabaseError &error) {
            QVERIFY2(workplace::message(error).contains(QStringLiteral("занята")), qPrintable(workplace::message(error)));
        }
        QCOMPARE(serials(holder).size(), 3);
        // Still only newCase's copy: the refused prepare set nothing aside.
        QCOMPARE(listCopies(c.place.folder, c.place.prefix).size(), 1);
    }

    void chosenCopyMayBeTheOnePrunedOnTheWay()
    {
        Case c = newCase();
        // With room for one operation copy, the restore copy made by prepare pushes out the older
        // Delete copy the user chose.
        c.place.operationCopies = 1;
        Database database(c.database);
        database.open();
        deleteTest(database, 1);
        Restore restore(database, c.copy, c.place);
        restore.prepare(now);
        // Putting the database aside left room for one operation copy only.
        QVERIFY(!QFileInfo::exists(c.copy));
        // replace still restores all 3 tests after the chosen copy file is gone.
        restore.replace();
        database.open();
        QCOMPARE(serials(database).size(), 3);
    }
};

PROMILOG_TEST_MAIN(TestRestore)
#include "tst_restore.moc"

/*
 * Tests the backup copies of a database: writing a copy while the program holds the database open,
 * the round trip between copy names and their parts, refusing damaged or foreign files, pruning by
 * kind, deciding when a daily copy is due, and what remains after a failed or killed copy. Each
 * test calls newCase for a fresh folder under the shared temporary directory, with its own
 * three-test database and an empty backup folder. Most tests create copies with placeCopy, damage
 * them with cutFile or overwrite, and then check the result through listCopies, checkCopy or
 * summariseCopy.
 */
#include "backup/AutomaticCopies.h"
#include "backup/CopyCheck.h"
#include "backup/CopyNames.h"
#include "backup/DatabaseCopy.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "workplace/DatabaseWording.h"

#include "DatabaseFixture.h"
#include "TestSupport.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace backup;
using dbfixture::row;

// CopyKind needs this declaration so copyNames_data can use it as a QTest data column.
Q_DECLARE_METATYPE(backup::CopyKind)

namespace {

// These are the tests every newCase database starts with: three tests on two distinct instruments.
// Copy summaries of an undamaged database are therefore expected to report 3 tests and those two
// instruments.
const QList<TestRow> threeTests = {row(QStringLiteral("123-A391"), 1, QStringLiteral("2024-02-28 08:00:00")),
                                   row(QStringLiteral("123-A391"), 2, QStringLiteral("2024-02-29 09:00:00"), 1),
                                   row(QStringLiteral("77-A391"), 5, QStringLiteral("2024-03-01 10:00:00"))};

// Reads the count from the file itself, so a copy's contents can be checked apart from the
// Database object that wrote it.
qint64 countTests(const QString &path)
{
    return summariseCopy(path).tests;
}

// A size smaller than the file truncates it, and 0 empties it. QVERIFY inside a void helper
// returns from the helper only, so the calling test goes on after the failure is recorded.
void cutFile(const QString &path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(size));
}

// Writing past the current end makes the file longer. The "text" damage depends on this after
// emptying the file.
void overwrite(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(at));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Fixed March 2024 times on the hour, so at(1) < at(1, 10) < at(2). This gives copies a known
// order by name and time.
QDateTime at(int day, int hour = 9)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0));
}

} // namespace

class TestCopies : public QObject {
    Q_OBJECT

private:
    // Holds every case folder for the whole run.
    QTemporaryDir dir_;
    // Incremented before use, so the first case folder is case1 and no two cases share a folder.
    int folders_ = 0;

    // A database of three tests and an empty backup folder of its own.
    struct Case {
        QString database;
        BackupPlace place;
    };
    // Makes the backups subfolder first, then the database. Only folder and prefix are set on the
    // BackupPlace; tests set the copy limits and chosen themselves.
    Case newCase()
    {
        const QString folder = dir_.filePath(QStringLiteral("case%1").arg(++folders_));
        QDir().mkpath(folder + QStringLiteral("/backups"));
        Case c{folder + QStringLiteral("/prom.mdb"), {}};
        dbfixture::createWith(c.database, threeTests);
        c.place.folder = folder + QStringLiteral("/backups");
        c.place.prefix = copyPrefix(c.database);
        return c;
    }

    // An empty copy file with the name a copy of that kind and time gets.
    QString placeCopy(const Case &c, CopyKind kind, const QDateTime &taken)
    {
        // newCopyPath picks the name from prefix, time and kind. When a copy already has that
        // second, the name carries a sequence suffix such as -delete-2 (see
        // sameSecondGetsItsOwnName).
        const QString path = newCopyPath(c.place.folder, c.place.prefix, taken, kind);
        // The file gets the whole three-test database, so checks treat it as usable until a test
        // damages it.
        QFile::copy(c.database, path);
        return path;
    }

    QStringList names(const QString &folder)
    {
        // Lists only files, sorted by name, so subfolders and listing order cannot change a
        // comparison.
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
    }

    // lastPercent starts below any real percentage. If the callback is never called, the check for
    // 100 fails.
    void copyOfTheHeldDatabase()
    {
        Case c = newCase();
        Database database(c.database);
        database.open();
        int lastPercent = -2;
        const QString target = c.place.folder + QStringLiteral("/copy.mdb");
        // std::max keeps the highest report, so the check needs 100 to be reported at least once,
        // not necessarily last.
        const CopySummary summary = writeCopy(database, target, [&](int percent) { lastPercent = std::max(lastPercent, percent); });
        QVERIFY2(summary.usable(), qPrintable(workplace::copyReason(summary.refusal)));
        QCOMPARE(summary.tests, 3);
        QCOMPARE(summary.instruments, (QStringList{QStringLiteral("123-A391"), QStringLiteral("77-A391")}));
        QCOMPARE(lastPercent, 100);
        // Only the target exists afterwards; no helper or partial file is left beside it.
        QCOMPARE(names(c.place.folder), QStringList{QStringLiteral("copy.mdb")});
        // The program still holds its database and can go on writing to it.
        QVERIFY(database.isOpen());
        QSqlQuery query(database.connection());
        // The delete runs after the copy finished, so the copy still counting 3 tests shows it
        // does not follow later writes.
        QVERIFY(query.exec(QStringLiteral("DELETE FROM Tests WHERE SerialNo = 1")));
        QCOMPARE(countTests(target), 3);
    }

    // Targets are relative to the database's own folder. One points into a folder that does not
    // exist; the other is the database file itself.
    void copyFailsWithoutLeavingAFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << QStringLiteral("nowhere/copy.mdb") << QStringLiteral("не найдена");
        QTest::newRow("the database itself") << QStringLiteral("prom.mdb") << QStringLiteral("это сама база данных");
    }

    void copyFailsWithoutLeavingAFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        Case c = newCase();
        Database database(c.database);
        const QString folder = QFileInfo(c.database).absolutePath();
        const QStringList before = names(folder);
        try {
            // The database is constructed but never opened here, and writeCopy must still refuse
            // with a DatabaseError.
            writeCopy(database, folder + QLatin1Char('/') + target);
            QFAIL("the copy was written");
        } catch (const DatabaseError &error) {
            QVERIFY2(workplace::message(error).contains(reason), qPrintable(workplace::message(error)));
        }
        // A refused copy adds no file to the folder and leaves the database's three tests in
        // place.
        QCOMPARE(names(folder), before);
        QCOMPARE(countTests(c.database), 3);
    }

    // Names read as prefix-YYYY-MM-DD_HH-MM-SS-kind, then an optional -N, then .mdb. With no
    // suffix the sequence is 1. For rows that must not parse, kind and sequence are never fetched,
    // because copyNames returns early.
    void copyNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<CopyKind>("kind");
        QTest::addColumn<int>("sequence");
        QTest::newRow("daily") << QStringLiteral("prom-2024-03-01_09-30-05-daily.mdb") << true << CopyKind::Daily << 1;
        QTest::newRow("second in a second")
            << QStringLiteral("prom-2024-03-01_09-30-05-delete-2.mdb") << true << CopyKind::Delete << 2;
        // The prefix may itself contain dashes ("my-prom"), and the date and kind are still found.
        QTest::newRow("dashes in the prefix")
            << QStringLiteral("my-prom-2024-03-01_09-30-05-import.mdb") << true << CopyKind::Import << 1;
        // A trailing .part, an unknown kind, a date that does not exist (30 February) and a plain
        // export name are all rejected.
        QTest::newRow("being written") << QStringLiteral("prom-2024-03-01_09-30-05-daily.mdb.part") << false
                                       << CopyKind::Daily << 1;
        QTest::newRow("unknown kind") << QStringLiteral("prom-2024-03-01_09-30-05-weekly.mdb") << false
                                      << CopyKind::Daily << 1;
        QTest::newRow("impossible date") << QStringLiteral("prom-2024-02-30_09-30-05-daily.mdb") << false
                                         << CopyKind::Daily << 1;
        QTest::newRow("an export file") << QStringLiteral("01.03.2024.mdb") << false << CopyKind::Daily << 1;
    }

    void copyNames()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, parsed);
        const std::optional<CopyName> name = parseCopyFileName(fileName);
        QCOMPARE(name.has_value(), parsed);
        if (!parsed)
            return;
        QFETCH(CopyKind, kind);
        QFETCH(int, sequence);
        QCOMPARE(name->kind, kind);
        QCOMPARE(name->sequence, sequence);
        // Rebuilding the name must give back the exact file name. So sequence 1 has to format with
        // no "-1" suffix, as in the "daily" row.
        QCOMPARE(copyFileName(*name), fileName);
    }

    void sameSecondGetsItsOwnName()
    {
        Case c = newCase();
        placeCopy(c, CopyKind::Daily, at(1));
        // 400 ms after the first copy is still the same second, so this copy gets the -2 suffix.
        // listCopies puts it first, ahead of the sequence-1 copy of that second.
        const QString second = placeCopy(c, CopyKind::Delete, at(1).addMSecs(400));
        QVERIFY(second.endsWith(QStringLiteral("-delete-2.mdb")));
        QCOMPARE(listCopies(c.place.folder, c.place.prefix).constFirst().path, second);
    }

    // refusedCopies uses each damage key to choose how it spoils a whole copy of the database. The
    // reason is a fragment that the refusal wording must contain.
    void refusedCopies_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut in half") << QStringLiteral("truncate") << QStringLiteral("обрезан");
        QTest::newRow("empty file") << QStringLiteral("empty") << QStringLiteral("пуст");
        QTest::newRow("text file") << QStringLiteral("text") << QStringLiteral("не является базой данных");
        QTest::newRow("encrypted") << QStringLiteral("encrypted") << QStringLiteral("зашифрован");
        QTest::newRow("damaged page") << QStringLiteral("page") << QStringLiteral("повреждён");
        QTest::newRow("newer program") << QStringLiteral("newer") << QStringLiteral("более новой версией");
        QTest::newRow("another database") << QStringLiteral("foreign") << QStringLiteral("нет таблицы Tests");
    }

    void refusedCopies()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        Case c = newCase();
        const QString path = c.place.folder + QStringLiteral("/bad.mdb");
        QVERIFY(QFile::copy(c.database, path));
        const qint64 size = QFileInfo(path).size();
        if (damage == QLatin1String("truncate")) {
            // Keeps the first half of the file.
            cutFile(path, size / 2);
        } else if (damage == QLatin1String("empty")) {
            cutFile(path, 0);
        } else if (damage == QLatin1String("text")) {
            // Empties the file, then writes semicolon-separated text repeated ten times, so the
            // file is not empty but holds no database.
            cutFile(path, 0);
            overwrite(path, 0, QByteArray("DeviceID;SerialNo\n123-A391;1\n").repeated(10));
        } else if (damage == QLatin1String("encrypted")) {
            // Replaces the whole file, header included, with a byte pattern computed from each
            // offset, keeping the original size.
            QByteArray noise(int(size), '\0');
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) % 251);
            overwrite(path, 0, noise);
        } else if (damage == QLatin1String("page")) {
            // The table's leaf page keeps its type byte but its cell
            // pointers now point into nowhere.
            overwrite(path, 4096 + 3, QByteArray(200, '\x7f'));
        } else if (damage == QLatin1String("newer")) {
            // Only the user_version changes. Going by the expected reason, the checker reads this
            // as a database from a newer program version.
            dbfixture::execRaw(path, {QStringLiteral("PRAGMA user_version = 1")});
        } else {
            // The file stays a working SQLite database but no longer has a Tests table.
            dbfixture::execRaw(path, {QStringLiteral("ALTER TABLE Tests RENAME TO Other")});
        }
        // checkCopy works on the path alone, with no Database object open on the file.
        const CopySummary summary = checkCopy(path);
        QVERIFY(!summary.usable());
        QVERIFY2(workplace::copyReason(summary.refusal).contains(reason), qPrintable(workplace::copyReason(summary.refusal)));
    }

    // Both limits are 2. daily4 is the newest daily copy but damaged, so it does not count: the
    // two newest whole daily copies, daily2 and daily3, are kept, and daily1 and daily4 go.
    // Delete, import and restore copies share operationCopies: of the three, only the oldest,
    // delete1, is removed. Manual and Damaged copies and another prefix's copies survive.
    void pruneKeepsTheNewestWholeCopies()
    {
        Case c = newCase();
        c.place.dailyCopies = 2;
        c.place.operationCopies = 2;
        const QString daily1 = placeCopy(c, CopyKind::Daily, at(1));
        const QString daily2 = placeCopy(c, CopyKind::Daily, at(2));
        const QString daily3 = placeCopy(c, CopyKind::Daily, at(3));
        const QString daily4 = placeCopy(c, CopyKind::Daily, at(4));
        cutFile(daily4, 1000);  // the newest daily copy is damaged
        const QString delete1 = placeCopy(c, CopyKind::Delete, at(1, 10));
        const QString import2 = placeCopy(c, CopyKind::Import, at(2, 10));
        const QString restore3 = placeCopy(c, CopyKind::Restore, at(3, 10));
        const QString manual = placeCopy(c, CopyKind::Manual, at(1, 8));
        // Cut to 100 bytes and unusable, yet it must survive pruning.
        const QString damaged = placeCopy(c, CopyKind::Damaged, at(1, 8));
        cutFile(damaged, 100);
        // Shares the folder but has a different prefix, so its copies must be outside this place's
        // pruning.
        Case other = c;
        other.place.prefix = QStringLiteral("other");
        const QString otherDaily = placeCopy(other, CopyKind::Daily, at(1));

        QStringList removed = pruneCopies(c.place, CopyKind::Daily, at(4, 12));
        // Sorted because pruneCopies gives no fixed order for what it removes.
        removed.sort();
        QCOMPARE(removed, (QStringList{daily1, daily4}));
        removed = pruneCopies(c.place, CopyKind::Delete, at(4, 12));
        QCOMPARE(removed, QStringList{delete1});
        for (const QString &kept : {daily2, daily3, import2, restore3, manual, damaged, otherDaily})
            QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
    }

    // A daily copy is due while the given date has no usable daily copy. After one is made for day
    // 1, day 1 is no longer due, but day 2 still is.
    void dailyCopyOncePerDay()
    {
        Case c = newCase();
        Database database(c.database);
        QVERIFY(dailyCopyDue(c.place, at(1).date()));
        // makeCopy names the copy from the kind and time, writes it into the place's folder, and
        // returns both the path and its summary.
        const WrittenCopy written = makeCopy(database, c.place, CopyKind::Daily, at(1));
        QCOMPARE(written.summary.tests, 3);
        QVERIFY(!dailyCopyDue(c.place, at(1).date()));
        QVERIFY(dailyCopyDue(c.place, at(2).date()));
        // A copy cut short does not count as the day's copy.
        cutFile(written.path, 2048);
        QVERIFY(dailyCopyDue(c.place, at(1).date()));
    }

    // The limit of 1 would remove a daily copy if pruning ran. The database header is then
    // overwritten with 100 'x' bytes, so makeCopy throws. Both old copies stay and no partial file
    // is added.
    void failedCopyPrunesNothing()
    {
        Case c = newCase();
        c.place.dailyCopies = 1;
        const QStringList copies{placeCopy(c, CopyKind::Daily, at(1)), placeCopy(c, CopyKind::Daily, at(2))};
        overwrite(c.database, 0, QByteArray(100, 'x'));
        Database database(c.database);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, makeCopy(database, c.place, CopyKind::Daily, at(3)));
        QCOMPARE(names(c.place.folder).size(), 2);
        for (const QString &copy : copies)
            QVERIFY(QFileInfo::exists(copy));
    }

    void chosenFolderMustExist()
    {
        Case c = newCase();
        Database database(c.database);
        // Two folder levels below the database's folder that do not exist.
        c.place.folder = QFileInfo(c.database).absolutePath() + QStringLiteral("/stick/backups");
        c.place.chosen = true;
        // With chosen set, a missing folder is an error and is not created.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, makeCopy(database, c.place, CopyKind::Daily, at(1)));
        QVERIFY(!QFileInfo::exists(c.place.folder));
        // The default folder is made when it is missing.
        c.place.chosen = false;
        // With chosen cleared, the same missing folder is created and the copy succeeds.
        QCOMPARE(makeCopy(database, c.place, CopyKind::Daily, at(1)).summary.tests, 3);
    }

    void killDuringACopy()
    {
        Case c = newCase();
        QString good;
        {
            Database database(c.database);
            good = makeCopy(database, c.place, CopyKind::Daily, at(1)).path;
        }

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            Database database(c.database);
            try {
                // The first progress report kills the child with SIGKILL, so no cleanup runs
                // mid-copy. catch(...) keeps an exception from reaching the test framework in the
                // child. _exit skips the parent's exit handlers, and if it ever runs, the WTERMSIG
                // check below fails.
                makeCopy(database, c.place, CopyKind::Daily, at(2), [](int) { raise(SIGKILL); });
            } catch (...) {
            }
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // After the kill, only the earlier good copy is listed and it is still usable. Day 2 is
        // still due, and the database itself still reads as whole with 3 tests.
        const QList<StoredCopy> copies = listCopies(c.place.folder, c.place.prefix);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.constFirst().path, good);
        QVERIFY(checkCopy(good).usable());
        QVERIFY(dailyCopyDue(c.place, at(2).date()));
        const CopySummary database = checkCopy(c.database);
        QVERIFY2(database.usable(), qPrintable(workplace::copyReason(database.refusal)));
        QCOMPARE(database.tests, 3);
        // The next start tries again and succeeds.
        Database again(c.database);
        QCOMPARE(makeCopy(again, c.place, CopyKind::Daily, at(2)).summary.tests, 3);
        QVERIFY(!dailyCopyDue(c.place, at(2).date()));
    }
};

PROMILOG_TEST_MAIN(TestCopies)
#include "tst_copies.moc"

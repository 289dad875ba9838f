/*
 * Runs the promilog-cli backup and restore commands as separate processes against one shared
 * database and checks their output, exit codes and files. Each run gets XDG_DATA_HOME,
 * XDG_CONFIG_HOME and XDG_RUNTIME_DIR inside the temporary directory, so settings and the default
 * backup folder belong to the test. Slots share state in declaration order: initTestCase creates
 * the database, backupThenRestoreAfterADelete adds copy.mdb and a restore copy, and refusals
 * creates cut.mdb and notes.mdb on its first row.
 */
#include "DatabaseFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using dbfixture::row;

class TestBackupCli : public QObject {
    Q_OBJECT

private:
    using Run = testsupport::ProgramRun;

    QTemporaryDir dir_;

    QString path(const QString &name) const { return dir_.filePath(name); }
    QString db() const { return path(QStringLiteral("prom.mdb")); }
    // The backup folder the tests expect under XDG_DATA_HOME.
    QString backups() const { return path(QStringLiteral("data/promilog/backups")); }

    // In a home of its own, so the settings and the backup folder are the
    // test's.
    Run cli(const QStringList &args) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        // Each run may take up to 60000 ms.
        return testsupport::runProgram(testsupport::binDir() + QStringLiteral("/promilog-cli"), args, 60000, environment);
    }

    // The list output serves as a snapshot of the database's contents before and after a command.
    QString listed() const
    {
        return cli({QStringLiteral("list"), QStringLiteral("--db"), db()}).out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        dbfixture::createWith(db(), {row(QStringLiteral("123-A391"), 1, QStringLiteral("2016-05-12 08:00:00")),
                                     row(QStringLiteral("123-A391"), 2, QStringLiteral("2016-05-13 09:00:00"))});
    }

    void backupThenRestoreAfterADelete()
    {
        const QString copy = path(QStringLiteral("copy.mdb"));
        // With an explicit target, the copy goes to that path and stdout names it with its test
        // count.
        const Run backup = cli({QStringLiteral("backup"), QStringLiteral("--db"), db(), copy});
        QCOMPARE(backup.exitCode, 0);
        QCOMPARE(backup.out, QStringLiteral("Резервная копия записана: %1 (тестов: 2).\n").arg(copy));
        QVERIFY2(backup.err.isEmpty(), qPrintable(backup.err));

        const QString before = listed();
        // Deletes test 2 directly, outside the CLI, so the restore has something to bring back.
        dbfixture::execRaw(db(), {QStringLiteral("DELETE FROM Tests WHERE SerialNo = 2")});
        QVERIFY(listed() != before);

        const Run restore = cli({QStringLiteral("restore"), QStringLiteral("--db"), db(), copy});
        QCOMPARE(restore.exitCode, 0);
        QVERIFY2(restore.err.isEmpty(), qPrintable(restore.err));
        // A restore prints two lines: the restore itself and where the earlier database was saved.
        const QStringList lines = restore.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("База данных %1 восстановлена из копии %2 (тестов: 2).").arg(db(), copy));
        // The database as it was before the restore is in the backup folder.
        QVERIFY2(QRegularExpression(QStringLiteral("^Прежняя база данных сохранена: %1/prom-[-_0-9]+-restore\\.mdb$")
                                        .arg(QRegularExpression::escape(backups())))
                     .match(lines[1])
                     .hasMatch(),
                 qPrintable(lines[1]));
        QCOMPARE(listed(), before);
    }

    void backupIntoTheBackupFolder()
    {
        // With no target, the copy goes into the backup folder as a manual copy. The glob allows a
        // sequence suffix, and the earlier -restore copy does not match it.
        const Run backup = cli({QStringLiteral("backup"), QStringLiteral("--db"), db()});
        QCOMPARE(backup.exitCode, 0);
        const QStringList manual = QDir(backups()).entryList({QStringLiteral("prom-*-manual*.mdb")}, QDir::Files);
        QCOMPARE(manual.size(), 1);
        QVERIFY2(backup.out.contains(manual.constFirst()), qPrintable(backup.out));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("server store")
            << QStringList{QStringLiteral("backup"), QStringLiteral("--db"), QStringLiteral("postgresql://office/promilog")}
            << QStringLiteral("pg_dump");
        QTest::newRow("folder that is not there")
            << QStringList{QStringLiteral("backup"), QStringLiteral("--db"), db(), path(QStringLiteral("stick/copy.mdb"))}
            << QStringLiteral("не найдена");
        QTest::newRow("restore from a truncated copy")
            << QStringList{QStringLiteral("restore"), QStringLiteral("--db"), db(), path(QStringLiteral("cut.mdb"))}
            << QStringLiteral("обрезан");
        QTest::newRow("restore from a text file")
            << QStringList{QStringLiteral("restore"), QStringLiteral("--db"), db(), path(QStringLiteral("notes.mdb"))}
            << QStringLiteral("не является базой данных");
        // restore with no copy argument prints the usage text.
        QTest::newRow("restore without a copy")
            << QStringList{QStringLiteral("restore"), QStringLiteral("--db"), db()} << QStringLiteral("Использование");
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString cut = path(QStringLiteral("cut.mdb"));
        // The fixtures are made on the first row only, because data rows share the directory.
        // cut.mdb is half of the database and notes.mdb is text.
        if (!QFileInfo::exists(cut)) {
            QVERIFY(QFile::copy(db(), cut));
            QFile file(cut);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(file.size() / 2));
            QFile notes(path(QStringLiteral("notes.mdb")));
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write(QByteArray("123-A391;1;2016-05-12\n").repeated(20));
        }
        const QString before = listed();
        const QStringList backupsBefore = QDir(backups()).entryList(QDir::Files);
        const Run run = cli(args);
        // Every refusal exits with 1, writes only to stderr, leaves the database and backup folder
        // as they were, and creates no stick folder.
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(listed(), before);
        QCOMPARE(QDir(backups()).entryList(QDir::Files), backupsBefore);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("stick"))));
    }
};

PROMILOG_TEST_MAIN(TestBackupCli)
#include "tst_backup_cli.moc"

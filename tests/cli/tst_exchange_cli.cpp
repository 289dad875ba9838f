/*
 * Checks promilog-cli's export, import and list commands against databases built once in
 * initTestCase. One temporary folder holds a four-row prom.mdb and an empty empty.mdb for the
 * whole class, so the cases share state. The export and import test adds rows only to empty.mdb,
 * and the failure rows must leave prom.mdb byte-for-byte unchanged so later cases see the same
 * data. All runs go through cli(), which adds a runtime folder to the environment when it is
 * missing.
 */
#include "DatabaseFixture.h"
#include "database/Database.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using dbfixture::row;

class TestExchangeCli : public QObject {
    Q_OBJECT

private:
    using Run = testsupport::ProgramRun;

    // Lives as long as the test object, so the databases built in initTestCase stay available to
    // every test slot.
    QTemporaryDir dir_;

    QString path(const QString &name) const { return dir_.filePath(name); }

    Run cli(const QStringList &args) const
    {
        // Without a runtime folder Qt warns on stderr, which must hold only
        // the program's own message.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An existing XDG_RUNTIME_DIR is kept; only a missing one is filled in with the temporary
        // folder.
        if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        // Runs the program with a 60 s limit and the adjusted environment.
        return testsupport::runProgram(testsupport::binDir() + QStringLiteral("/promilog-cli"), args, 60000, environment);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Two devices: 123-A391 has tests 7, 0 and 1 on different dates, and 200-A391 has one
        // test.
        dbfixture::createWith(path(QStringLiteral("prom.mdb")),
                              {row(QStringLiteral("200-A391"), 2, QStringLiteral("2016-05-12 00:00:00")),
                               row(QStringLiteral("123-A391"), 7, QStringLiteral("2016-05-19 00:00:00"), 1, QStringLiteral("0.412")),
                               row(QStringLiteral("123-A391"), 0, QStringLiteral("2016-05-15 10:00:00")),
                               row(QStringLiteral("123-A391"), 1, QStringLiteral("2016-05-11 23:59:59"))});
        Database::create(path(QStringLiteral("empty.mdb")));
    }

    void exportThenImportReportsOnStdout()
    {
        // The file name has an apostrophe, spaces and dots, so the export and import must pass the
        // path through unchanged.
        const QString file = path(QStringLiteral("it's 18.05.2016.mdb"));
        const Run exported = cli({QStringLiteral("export"), QStringLiteral("--db"), path(QStringLiteral("prom.mdb")),
                                  QStringLiteral("--device"), QStringLiteral("123-A391"), QStringLiteral("--from"),
                                  QStringLiteral("2016-05-12"), QStringLiteral("--to"), QStringLiteral("2016-05-18"), file});
        QCOMPARE(exported.exitCode, 0);
        QCOMPARE(exported.out, QStringLiteral("Экспортировано 2 записей.\n"));
        QVERIFY2(exported.err.isEmpty(), qPrintable(exported.err));

        const QStringList import{QStringLiteral("import"), QStringLiteral("--db"), path(QStringLiteral("empty.mdb")), file};
        const Run first = cli(import);
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.out, QStringLiteral("Импортировано 2 записей. Из них новых 2.\n"));
        // Importing the same file again adds nothing: both records are already present.
        const Run second = cli(import);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.out, QStringLiteral("Импортировано 2 записей. Из них новых 0.\n"));

        const Run listed = cli({QStringLiteral("list"), QStringLiteral("--db"), path(QStringLiteral("empty.mdb"))});
        QCOMPARE(listed.exitCode, 0);
        // The test numbered 0 came along though the list never shows it.
        QCOMPARE(listed.out.count(QLatin1Char('\n')), 1);
        QVERIFY(listed.out.startsWith(QStringLiteral("123-A391\t7\t19.05.2016 00:00:00\t0.412")));
    }

    void failuresGoToStderr_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString db = path(QStringLiteral("prom.mdb"));
        QTest::newRow("nothing selected")
            << QStringList{QStringLiteral("export"), QStringLiteral("--db"), db, QStringLiteral("--device"),
                           QStringLiteral("999-A391"), path(QStringLiteral("none.mdb"))}
            << QStringLiteral("Нет данных для экспорта!\n");
        QTest::newRow("export onto the database itself")
            << QStringList{QStringLiteral("export"), QStringLiteral("--db"), db, db}
            << QStringLiteral("Невозможно создать базу данных!\n");
        // An Access database from the fixtures that is not an export file; the program must refuse
        // it with the import headline.
        QTest::newRow("import of an Access file without TestsExport")
            << QStringList{QStringLiteral("import"), QStringLiteral("--db"), db,
                           testsupport::fixturesDir() + QStringLiteral("/nwind.mdb")}
            << QStringLiteral("Ошибка импорта данных!\n");
        QTest::newRow("import of the database itself")
            << QStringList{QStringLiteral("import"), QStringLiteral("--db"), db, db}
            << QStringLiteral("Ошибка импорта данных!\n");
    }

    void failuresGoToStderr()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // Takes a byte snapshot of prom.mdb before each row. An unreadable file gives an empty
        // snapshot, and the open below then fails the test.
        const QByteArray before = [this] {
            QFile file(path(QStringLiteral("prom.mdb")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const Run run = cli(args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, message);
        // A failure writes nothing to stdout, only the exact message to stderr.
        QCOMPARE(run.out, QString());
        // Covers the row that selects nothing: a failed export must not leave an output file
        // behind.
        QVERIFY(!QFile::exists(path(QStringLiteral("none.mdb"))));
        QFile file(path(QStringLiteral("prom.mdb")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void refusesIncompleteCommands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("export without a file") << QStringList{QStringLiteral("export"), QStringLiteral("--db"), path(QStringLiteral("prom.mdb"))};
        QTest::newRow("export with half a date range")
            << QStringList{QStringLiteral("export"), QStringLiteral("--db"), path(QStringLiteral("prom.mdb")),
                           QStringLiteral("--from"), QStringLiteral("2016-05-12"), path(QStringLiteral("half.mdb"))};
        QTest::newRow("import without a file")
            << QStringList{QStringLiteral("import"), QStringLiteral("--db"), path(QStringLiteral("prom.mdb"))};
    }

    void refusesIncompleteCommands()
    {
        QFETCH(QStringList, args);
        const Run run = cli(args);
        QCOMPARE(run.exitCode, 1);
        // Incomplete commands are answered with the usage text, and no half-made export file is
        // created.
        QVERIFY2(run.err.contains(QStringLiteral("Использование")), qPrintable(run.err));
        QVERIFY(!QFile::exists(path(QStringLiteral("half.mdb"))));
    }
};

PROMILOG_TEST_MAIN(TestExchangeCli)
#include "tst_exchange_cli.moc"

/*
 * Runs the promilog-cli program against a simulated instrument and checks its stdout, stderr and
 * exit status for downloads, database storage, help text and transfer logs. Each case that needs
 * an instrument creates a PrivatePortsFolder first, then a SimulatorProcess whose options set what
 * the instrument holds or how it fails, and passes the simulator's port to runCli. runCli waits
 * for the program to finish and returns its output split into lines. The cases expect exit 0 for a
 * full read, 2 for a download cut off after some tests, and 1 for the other failures and refusals.
 * Database cases build the file with create-db before downloading and read it back with list.
 */
#include "TestSupport.h"

#include "SimulatorProcess.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::PrivatePortsFolder;
using testsupport::SimulatorProcess;
using testsupport::range;

namespace {

// Result of one program run. exitCode stays -1 when the program did not finish in time, so any
// later QCOMPARE on it fails instead of passing by chance.
struct CliRun {
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

CliRun runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("promilog-cli")), arguments);
    CliRun run;
    // A 60 s limit keeps a hung program from stalling the suite; on timeout the run comes back
    // with exitCode -1 and no output.
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    // SkipEmptyParts drops the empty piece after the final newline, so lines.size() equals the
    // number of printed lines.
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Takes the second tab-separated field of each line as the test number. For example,
// "4321-A391\t16\t..." gives 16. A field that is not a number becomes 0, which then fails the
// comparison.
QList<int> testNumbers(const QStringList &lines)
{
    QList<int> numbers;
    for (const QString &line : lines)
        numbers.append(line.section(QLatin1Char('\t'), 1, 1).toInt());
    return numbers;
}

} // namespace

class TestDownloadCli : public QObject {
    Q_OBJECT
private slots:
    void downloadsNewestTests_data()
    {
        QTest::addColumn<QStringList>("countArguments");
        QTest::addColumn<QList<int>>("numbers");
        // With 20 generated tests, --count 5 must print only the newest five, numbers 16 to 20.
        QTest::newRow("newest five") << QStringList{"--count", "5"} << range(16, 20);
        QTest::newRow("default reads all held") << QStringList() << range(1, 20);
        // 3000 is still an accepted count (3001 is refused in badArguments), and asking for more
        // than the instrument holds prints all 20 without error.
        QTest::newRow("more than held") << QStringList{"--count", "3000"} << range(1, 20);
    }
    void downloadsNewestTests()
    {
        QFETCH(QStringList, countArguments);
        PrivatePortsFolder folder;
        SimulatorProcess sim({"--generate", "20", "--serial", "4321"});
        const CliRun run = runCli(QStringList{"download", "--port", sim.port()} + countArguments);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
        QTEST(testNumbers(run.lines), "numbers");
        // Every line must have six tab-separated fields: serial-A391, a number, a dd.MM.yyyy
        // hh:mm:ss time, a non-empty field, a possibly empty field, and a single digit with an
        // optional minus. The pattern is static, so it is compiled once for all data rows.
        static const QRegularExpression shape(
            QStringLiteral("^4321-A391\\t\\d+\\t\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\t[^\\t]+\\t[^\\t]*\\t-?\\d$"));
        for (const QString &line : run.lines)
            QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    }

    void printsDecodedFields()
    {
        PrivatePortsFolder folder;
        // The instrument's contents come from the shared CSV fixture rather than a generator, so
        // the expected lines below can pin exact decoded values.
        SimulatorProcess sim({"--tests", QFINDTESTDATA("../common/data/tests.csv"), "--serial", "12345"});
        const CliRun run = runCli({"download", "--port", sim.port(), "--count", "3"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, (QStringList{
                                QString::fromUtf8("12345-A391\t16\t18.05.2016 08:01:00\t---\tОтказ\t4"),
                                QString::fromUtf8("12345-A391\t17\t18.05.2016 08:02:00\t---\tПопыток выдоха: [3]\t5"),
                                QString::fromUtf8("12345-A391\t9999\t31.12.2099 23:59:59\t---\tНет результата\t6"),
                            }));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("linesPrinted");
        // The rows differ only in the simulator option that makes the exchange fail at a different
        // step. Each expects its own headline on stderr, exit 1 and nothing on stdout.
        QTest::newRow("no answer after the opening") << QStringList{"--no-reply", "R1"} << 1
                                                     << QString::fromUtf8("Ошибка подключения!") << 0;
        QTest::newRow("serial number missing") << QStringList{"--no-reply", "R2"} << 1
                                               << QString::fromUtf8("Ошибка запроса серийного номера!") << 0;
        QTest::newRow("ring size missing") << QStringList{"--no-reply", "R204"} << 1
                                           << QString::fromUtf8("Ошибка запроса кол-ва записей!") << 0;
        QTest::newRow("first test missing") << QStringList{"--no-reply", "X15"} << 1
                                            << QString::fromUtf8("Ошибка загрузки результатов тестов!") << 0;
        // A line dropped after two tests is the one partial case: exit 2, and the two tests
        // already read are still printed.
        QTest::newRow("line dropped after two") << QStringList{"--drop-after", "2"} << 2
                                                << QString::fromUtf8("Загружены не все данные!") << 2;
    }
    void failures()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QString, message);
        PrivatePortsFolder folder;
        SimulatorProcess sim(QStringList{"--generate", "20"} + simOptions);
        const CliRun run = runCli({"download", "--port", sim.port(), "--count", "5"});
        QTEST(run.exitCode, "exitCode");
        // contains, not equality: other text such as the reason line may follow the headline.
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QTEST(int(run.lines.size()), "linesPrinted");
    }

    // Every way of failing names its reason under the load window's own
    // message, so the operator knows what to change.
    void reasons_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        // An empty value is replaced by the simulator's port in reasons(), because that port is
        // not known while the data rows are built.
        QTest::addColumn<QString>("port"); // empty: the simulator's
        QTest::addColumn<QString>("headline");
        // The reason has its %1 filled with the port used, so the expected text names the exact
        // path the program was given.
        QTest::addColumn<QString>("reason"); // %1: the port
        QTest::newRow("missing port") << QStringList() << "/nonexistent/ttyUSB7" << "Ошибка подключения!"
                                      << "Порт %1 не найден: адаптер не подключён или имя порта неверно.";
        QTest::newRow("regular file as port") << QStringList() << QFINDTESTDATA("../common/data/tests.csv")
                                              << "Ошибка подключения!" << "%1 не является последовательным портом.";
        QTest::newRow("silent instrument")
            << QStringList{"--no-reply", "R1"} << "" << "Ошибка подключения!"
            << "Прибор не отвечает на порту %1: проверьте, что он включён и подключён к этому порту.";
        QTest::newRow("bad checksum") << QStringList{"--bad-checksum", "R2"} << ""
                                      << "Ошибка запроса серийного номера!"
                                      << "Ответ прибора повреждён: неверная контрольная сумма.";
        QTest::newRow("reply too long") << QStringList{"--overlong", "R204"} << "" << "Ошибка запроса кол-ва записей!"
                                        << "Ответ прибора повреждён: неверная длина.";
        // "2 из 5" follows from --drop-after 2 here and --count 5 in reasons().
        QTest::newRow("line dropped") << QStringList{"--drop-after", "2"} << "" << "Загружены не все данные!"
                                      << "Прочитано тестов: 2 из 5. Порт %1 пропал во время обмена: адаптер "
                                         "отключён или линия оборвалась.";
    }
    void reasons()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QString, port);
        QFETCH(QString, headline);
        QFETCH(QString, reason);
        PrivatePortsFolder folder;
        SimulatorProcess sim(QStringList{"--generate", "20"} + simOptions);
        // Rows that name their own port never reach the simulator, but the simulator still runs so
        // every row has the same setup.
        if (port.isEmpty())
            port = sim.port();
        const CliRun run = runCli({"download", "--port", port, "--count", "5"});
        // Exact comparison: stderr must hold exactly the headline and then the reason, with no
        // further lines.
        QCOMPARE(run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts), (QStringList{headline, reason.arg(port)}));
    }

    void portBusy()
    {
        PrivatePortsFolder folder;
        // A 100 ms reply delay keeps the first download busy long enough for the second to be
        // started while the port is still held.
        SimulatorProcess sim({"--generate", "20", "--delay", "100"});
        QProcess first;
        // The first run has no --count, so it reads all 20 tests and is still running when the
        // second run starts.
        first.start(QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("promilog-cli")),
                    {"download", "--port", sim.port()});
        QVERIFY(first.waitForStarted());
        // The first holds the line once the instrument has answered a few frames.
        QTest::qWait(800);
        const CliRun second = runCli({"download", "--port", sim.port(), "--count", "1"});
        // The first program is killed and reaped only after the second run has finished, so the
        // port stays held for the whole second attempt.
        first.kill();
        first.waitForFinished();
        QCOMPARE(second.exitCode, 1);
        QCOMPARE(second.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"Ошибка подключения!", QStringLiteral("Порт %1 занят другой программой.").arg(sim.port())}));
    }

    // The usual fault of a fresh installation: the adapter belongs to group
    // dialout and the user is not in it.
    void portWithoutPermission()
    {
        // chown to root below needs an effective uid of 0; other users skip the test.
        if (::geteuid() != 0)
            QSKIP("needs root to hand the port to another user");
        const struct group *dialout = ::getgrnam("dialout");
        const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        if (!dialout || runuser.isEmpty())
            QSKIP("needs group dialout and runuser");
        PrivatePortsFolder folder;
        SimulatorProcess sim({"--generate", "20"});
        // canonicalFilePath resolves the port path to the device file, so that the ownership
        // change and the expected message both use the real device path.
        const QString device = QFileInfo(sim.port()).canonicalFilePath();
        const QByteArray path = QFile::encodeName(device);
        // Owner root, group dialout, mode 0660: the user nobody, which is outside the group,
        // cannot open the device.
        QVERIFY(::chown(path.constData(), 0, dialout->gr_gid) == 0);
        QVERIFY(::chmod(path.constData(), 0660) == 0);
        // runuser runs the program as nobody, and the reason must then name group dialout and the
        // device path.
        const testsupport::ProgramRun run = testsupport::runProgram(
            runuser, {"-u", "nobody", "--", QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("promilog-cli")),
                      "download", "--port", device});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"Ошибка подключения!",
                              QStringLiteral("Нет доступа к порту %1: пользователь не входит в группу dialout. Добавьте "
                                             "пользователя в группу dialout и войдите в систему заново.")
                                  .arg(device)}));
    }

    void helpListsExitStatuses()
    {
        const CliRun run = runCli({"--help"});
        QCOMPARE(run.exitCode, 0);
        // Each status must begin some help line: "0" and "1" with any text after them, and "2"
        // with its description of an incomplete download.
        for (const char *status : {"  0  ", "  1  ", "  2  download: прочитаны не все тесты"}) {
            const QString wanted = QString::fromUtf8(status);
            // On failure the whole help text is printed, to show which line was missing.
            QVERIFY2(std::any_of(run.lines.cbegin(), run.lines.cend(),
                                 [&](const QString &line) { return line.startsWith(wanted); }),
                     qPrintable(run.lines.join(QLatin1Char('\n'))));
        }
    }

    void storesIntoDatabase()
    {
        PrivatePortsFolder folder;
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("prom.mdb"));
        // The database must exist before download --db. databaseMissing shows that a missing file
        // is a failure, not a reason to create one.
        QCOMPARE(runCli({"create-db", db}).exitCode, 0);
        // Builds the three summary lines printed with --db: tests held, tests loaded and tests
        // newly added.
        const auto summary = [](int available, int loaded, int added) {
            return QStringList{QStringLiteral("Всего записей:     %1").arg(available),
                               QStringLiteral("Загружено записей: %1").arg(loaded),
                               QStringLiteral("Из них новых:      %1").arg(added)};
        };
        {
            // The first simulator has its own scope so it is gone before the second one with the
            // same serial starts. The cut-off run stores the 3 tests it read and exits 2.
            SimulatorProcess sim({"--generate", "20", "--serial", "777", "--drop-after", "3"});
            const CliRun run = runCli({"download", "--port", sim.port(), "--db", db});
            QCOMPARE(run.exitCode, 2);
            QCOMPARE(run.lines, summary(20, 3, 3));
        }
        SimulatorProcess sim({"--generate", "20", "--serial", "777"});
        CliRun run = runCli({"download", "--port", sim.port(), "--db", db, "--count", "10"});
        QCOMPARE(run.exitCode, 0);
        // 10 more tests are loaded, all new, so 13 are now stored.
        QCOMPARE(run.lines, summary(20, 10, 10));
        run = runCli({"download", "--port", sim.port(), "--db", db});
        QCOMPARE(run.exitCode, 0);
        // All 20 are loaded but only 20 - 13 = 7 are new: tests already stored are not added
        // again.
        QCOMPARE(run.lines, summary(20, 20, 7));
        const CliRun listed = runCli({"list", "--db", db, "--device", "777-A391"});
        QCOMPARE(listed.exitCode, 0);
        // list then shows exactly the 20 distinct tests of 777-A391.
        QCOMPARE(listed.lines.size(), 20);
    }

    void databaseMissing()
    {
        PrivatePortsFolder folder;
        SimulatorProcess sim({"--generate", "5"});
        const CliRun run = runCli({"download", "--port", sim.port(), "--db", "/nonexistent/prom.mdb"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.errors.isEmpty());
        // With --db the download prints nothing on stdout when the database cannot be opened.
        QVERIFY(run.lines.isEmpty());
    }

    void testInADaylightSavingGapKeepsItsTime()
    {
        // The instrument's clock knows no time zones: a test stamped inside
        // the hour that the local zone skips is still a test at that time.
        if (!testsupport::DaylightSavingZone::installed())
            QSKIP("no time zone with daylight saving installed");
        QTemporaryDir dir;
        const QString tests = dir.filePath(QStringLiteral("tests.csv"));
        QFile file(tests);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two rows one hour apart on the same date, each written with its own time so the output
        // can show whether it was kept.
        file.write("1,2016-03-27,02:30:00,0.00,1,0\n2,2016-03-27,03:30:00,0.45,1,0\n");
        file.close();
        const QString db = dir.filePath(QStringLiteral("prom.mdb"));
        QCOMPARE(runCli({"create-db", db}).exitCode, 0);

        // The zone is switched only after create-db, around the download, store and list runs
        // whose output is compared.
        const testsupport::DaylightSavingZone zone;
        PrivatePortsFolder folder;
        SimulatorProcess sim({"--tests", tests});
        // No --serial is passed here; the expected lines show the simulator then reports 12345.
        const CliRun printed = runCli({"download", "--port", sim.port()});
        const CliRun stored = runCli({"download", "--port", sim.port(), "--db", db});
        const CliRun listed = runCli({"list", "--db", db});

        const QStringList expected{QStringLiteral("12345-A391\t1\t27.03.2016 02:30:00\t0.00\t\t0"),
                                   QStringLiteral("12345-A391\t2\t27.03.2016 03:30:00\t0.45\t\t1")};
        QCOMPARE(printed.exitCode, 0);
        QCOMPARE(printed.lines, expected);
        QCOMPARE(stored.exitCode, 0);
        // value(2) returns an empty string when the run printed fewer lines, so a short output
        // fails the comparison rather than indexing out of range.
        QCOMPARE(stored.lines.value(2), QStringLiteral("Из них новых:      2"));
        // The times read back from the database must match the printed ones, including the one
        // inside the skipped hour.
        QCOMPARE(listed.lines, expected);
    }

    void incompleteDownloadIntoMissingDatabase()
    {
        PrivatePortsFolder folder;
        SimulatorProcess sim({"--generate", "5", "--drop-after", "2"});
        const CliRun run = runCli({"download", "--port", sim.port(), "--db", "/nonexistent/prom.mdb"});
        // Exit 1, not 2: failing to store outranks the cut-off download.
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.lines.isEmpty());
        // The messages come in the order things happened: the download
        // stopped first, then the tests could not be stored.
        const qsizetype incomplete = run.errors.indexOf(QString::fromUtf8("Загружены не все данные!"));
        const qsizetype notStored = run.errors.indexOf(QString::fromUtf8("Не удалось открыть базу данных"));
        // indexOf gives -1 for missing text, so both messages are checked for presence before
        // their order is compared.
        QVERIFY2(incomplete >= 0 && notStored >= 0, qPrintable(run.errors));
        QVERIFY2(incomplete < notStored, qPrintable(run.errors));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no port") << QStringList{"download"};
        // /dev/null stands in as a port so that only the count is at fault. 0 and 3001 lie just
        // outside the accepted range, which includes 3000.
        QTest::newRow("count zero") << QStringList{"download", "--port", "/dev/null", "--count", "0"};
        QTest::newRow("count too large") << QStringList{"download", "--port", "/dev/null", "--count", "3001"};
        QTest::newRow("missing port") << QStringList{"download", "--port", "/nonexistent/tty"};
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        const CliRun run = runCli(arguments);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.errors.isEmpty());
        // A refused command prints nothing on stdout.
        QVERIFY(run.lines.isEmpty());
    }

    // A user's session, logged, is played back by the simulator to the same
    // end: the same tests, or the same failure.
    void aLoggedSessionReplaysTheSame_data()
    {
        QTest::addColumn<QStringList>("instrument");
        QTest::addColumn<int>("exitCode");
        // One complete session and two failing ones are recorded. The replay must reproduce the
        // exit code as well as the output.
        QTest::newRow("whole download") << QStringList{"--generate", "20", "--serial", "4321"} << 0;
        QTest::newRow("silent instrument") << QStringList{"--no-reply", "V0"} << 1;
        QTest::newRow("bad checksum") << QStringList{"--generate", "5", "--bad-checksum", "V1"} << 1;
    }
    void aLoggedSessionReplaysTheSame()
    {
        QFETCH(QStringList, instrument);
        QFETCH(int, exitCode);
        PrivatePortsFolder folder;
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("session.log"));
        CliRun original;
        {
            // The recording simulator has its own scope, so it is gone before the replaying one
            // starts.
            SimulatorProcess sim(instrument);
            QVERIFY(sim.started());
            original = runCli({"download", "--port", sim.port(), "--log", log});
        }
        QCOMPARE(original.exitCode, exitCode);
        QFile written(log);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        // Checks that the log holds at least one transmitted frame and the recorded outcome;
        // without these the replay would have nothing to play.
        QVERIFY2(text.contains(QStringLiteral(" TX 40 ")) && text.contains(QStringLiteral(" note outcome ")),
                 qPrintable(text));

        SimulatorProcess replay({"--replay", log});
        QVERIFY(replay.started());
        const CliRun replayed = runCli({"download", "--port", replay.port()});
        QCOMPARE(replayed.exitCode, original.exitCode);
        // Stdout and stderr must match byte for byte, so messages that name the port need both
        // runs to use the same port path.
        QCOMPARE(replayed.lines, original.lines);
        QCOMPARE(replayed.errors, original.errors);
    }

    void aDamagedLogIsRefusedWithItsLine()
    {
        QTemporaryDir dir;
        QFile log(dir.filePath(QStringLiteral("cut.log")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        // The third line stops in the middle of a frame, so the simulator must reject the log.
        log.write("# Promilog transfer log\nstart 2026-12-13T05:40:00\n+0.010 TX 40 56 0");
        log.close();
        QProcess sim;
        sim.start(SimulatorProcess::program(), {"--replay", log.fileName()});
        QVERIFY(sim.waitForFinished(30000));
        QCOMPARE(sim.exitCode(), 2);
        const QString err = QString::fromUtf8(sim.readAllStandardError());
        QVERIFY2(err.contains(log.fileName() + QStringLiteral(":3:")), qPrintable(err));
    }

    void anUnwritableLogNeverStopsTheDownload()
    {
        PrivatePortsFolder folder;
        SimulatorProcess sim({"--generate", "3"});
        const CliRun run = runCli({"download", "--port", sim.port(), "--log", "/nonexistent/folder/session.log"});
        // The download still succeeds and prints all 3 tests; the log failure appears only as a
        // warning on stderr.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 3);
        QVERIFY2(run.errors.contains(QStringLiteral("Журнал обмена не записан")), qPrintable(run.errors));
    }
};

PROMILOG_TEST_MAIN(TestDownloadCli)
#include "tst_download_cli.moc"

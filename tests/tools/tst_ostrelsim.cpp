/*
 * Runs the instrument simulator as a separate process and checks it from outside. The tests cover
 * how it announces and withdraws its serial port and how it parses options and CSV input. They
 * also check which tests it serves to the driver, how the seed shapes generated tests, what it
 * logs and how it paces bytes. Downloads go through downloadAll, which uses the same port and
 * driver classes as the program. Option checks run the program directly through runSim and read
 * its exit code and output. Every slot that starts a simulator first creates its own
 * PrivatePortsFolder.
 */
#include "TestSupport.h"

#include "SimulatorProcess.h"
#include "instrument/Ostrel.h"
#include "serial/ComPort.h"
#include "serial/PortList.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <csignal>

using testsupport::PrivatePortsFolder;
using testsupport::SimulatorProcess;

namespace {

// Downloads everything the simulator holds.
QList<OstrelRecord> downloadAll(const QString &portName)
{
    serial::ComPort port;
    port.setPortName(portName);
    Ostrel driver(nullptr, QStringLiteral(","));
    // A port that cannot be connected gives an empty list; once connected, Disconnect runs
    // whatever the reads returned.
    if (!driver.Connect(&port))
        return {};
    QList<OstrelRecord> records;
    // The three reads run in order and stop at the first failure; only full success copies the
    // records, so a partial download also returns an empty list.
    if (driver.ReadIdentity() && driver.ReadPointers() && driver.ReadRecords(3000, nullptr, nullptr))
        records = driver.Records;
    driver.Disconnect();
    return records;
}

int runSim(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(SimulatorProcess::program(), arguments);
    // A run longer than 15 seconds yields -1, which matches no exit code the tests expect.
    if (!process.waitForFinished(15000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    return process.exitCode();
}

} // namespace

class TestOstrelSim : public QObject {
    Q_OBJECT
private slots:
    void announcesAndWithdrawsOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void announcesAndWithdrawsOnSignal()
    {
        QFETCH(int, signal);
        PrivatePortsFolder folder;
        SimulatorProcess sim({"--generate", "3"});
        QVERIFY(sim.started());
        // The port is a symbolic link in the announced ports folder that points to a
        // pseudo-terminal, and the port list reports it by file name.
        const QFileInfo link(sim.port());
        QCOMPARE(link.absolutePath(), serial::announcedPortsDir());
        QVERIFY(link.isSymLink());
        QVERIFY(link.symLinkTarget().startsWith(QLatin1String("/dev/pts/")));
        QStringList ports;
        serial::ListComPorts(ports);
        QVERIFY(ports.contains(link.fileName()));

        ::kill(pid_t(sim.process().processId()), signal);
        QVERIFY(sim.process().waitForFinished(10000));
        QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.process().exitCode(), 0);
        QVERIFY(!QFileInfo(sim.port()).isSymLink());
    }

    void secondSimulatorGetsItsOwnPort()
    {
        PrivatePortsFolder folder;
        SimulatorProcess first({"--generate", "1", "--serial", "1"});
        SimulatorProcess second({"--generate", "1", "--serial", "2"});
        QVERIFY(first.started() && second.started());
        // Two simulators running at once get different links, and the second one's port answers
        // with its single generated test.
        QVERIFY(first.port() != second.port());
        QCOMPARE(downloadAll(second.port()).size(), 1);
    }

    void helpExplainsEveryOption()
    {
        QString help;
        QCOMPARE(runSim({"--help"}, &help), 0);
        // Each option name must appear in the help text; the failure message names the option that
        // is missing.
        for (const char *option : {"--serial", "--identity", "--capacity", "--start", "--end", "--tests", "--generate",
                                   "--seed", "--last-date", "--no-reply", "--bad-checksum", "--overlong", "--invalid-date",
                                   "--invalid-time", "--drop-after", "--delay", "--byte-timing", "--log"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
    }

    void rejectsBadOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Every row is a usage error that must give exit code 2 and output naming the offending
        // file, option, command or conflict. 16777216 is 2^24 and is refused for --serial. Ring
        // pointers that disagree with the test count, 6 tests in a ring of 5, a CSV combined with
        // --generate, and a date that does not exist each get their own message.
        QTest::newRow("missing CSV") << QStringList{"--tests", "/nonexistent.csv"} << "/nonexistent.csv";
        QTest::newRow("identity needs two bytes") << QStringList{"--identity", "1"} << "--identity";
        QTest::newRow("serial too large") << QStringList{"--serial", "16777216"} << "--serial";
        QTest::newRow("unknown command") << QStringList{"--no-reply", "Q1"} << "Q1";
        QTest::newRow("ring and tests disagree")
            << QStringList{"--capacity", "10", "--start", "5", "--end", "3", "--generate", "4"} << "holds 10 tests";
        QTest::newRow("tests larger than the ring") << QStringList{"--capacity", "5", "--generate", "6"} << "do not fit";
        QTest::newRow("CSV and generate") << QStringList{"--tests", "x.csv", "--generate", "3"} << "exclude";
        QTest::newRow("bad last date") << QStringList{"--generate", "3", "--last-date", "2024-02-30"} << "--last-date";
    }
    void rejectsBadOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QString output;
        QCOMPARE(runSim(arguments, &output), 2);
        QVERIFY2(output.contains(message), qPrintable(output));
    }

    void rejectsBadCsvLineWithItsNumber()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tests.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1,2016-05-17,14:05:09,0.00,1,0\n2,2016-04-31,10:00:00,0.00,1,0\n");
        file.close();
        QString output;
        QCOMPARE(runSim({"--tests", path}, &output), 2);
        QVERIFY2(output.contains(QLatin1String("tests.csv:2:")), qPrintable(output));
    }

    void servesTestsFromCsv()
    {
        PrivatePortsFolder folder;
        // The shared data file lists seven tests.
        const QString csv = QFINDTESTDATA("../common/data/tests.csv");
        QVERIFY(!csv.isEmpty());
        SimulatorProcess sim({"--tests", csv});
        QVERIFY(sim.started());
        const QList<OstrelRecord> records = downloadAll(sim.port());
        QCOMPARE(records.size(), 7);
        struct Expected {
            int number;
            WallClock moment;
            const char *alcohol;
            const char *mode;
            int code;
        };
        // Readings come back as text with a comma, ">2,00" above the range and "---" where there
        // is no reading. The mode text changes with the result code, and the last entry carries a
        // large test number at the last second of a day.
        const Expected expected[] = {
            {12, WallClock(QDate(2016, 5, 17), QTime(14, 5, 9)), "0,00", "", 0},
            {13, WallClock(QDate(2016, 5, 17), QTime(14, 20, 0)), "0,45", "", 1},
            {14, WallClock(QDate(2016, 5, 17), QTime(15, 0, 0)), ">2,00", "", 1},
            {15, WallClock(QDate(2016, 5, 18), QTime(8, 0, 0)), "---", "Автотест", 2},
            {16, WallClock(QDate(2016, 5, 18), QTime(8, 1, 0)), "---", "Отказ", 4},
            {17, WallClock(QDate(2016, 5, 18), QTime(8, 2, 0)), "---", "Попыток выдоха: [3]", 5},
            {9999, WallClock(QDate(2099, 12, 31), QTime(23, 59, 59)), "---", "Нет результата", 6},
        };
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(records[i].SerialNo, expected[i].number);
            QCOMPARE(records[i].dateTime(), expected[i].moment);
            QCOMPARE(records[i].AlcoholContent, QString::fromUtf8(expected[i].alcohol));
            QCOMPARE(records[i].TestMode, QString::fromUtf8(expected[i].mode));
            QCOMPARE(records[i].ResultCode, expected[i].code);
        }
    }

    void generatedTestsFollowTheSeed()
    {
        PrivatePortsFolder folder;
        // Simulators a and b share seed 7 and c uses seed 8; all three end on the same last date.
        SimulatorProcess a({"--generate", "40", "--seed", "7", "--last-date", "2025-06-30"});
        SimulatorProcess b({"--generate", "40", "--seed", "7", "--last-date", "2025-06-30"});
        SimulatorProcess c({"--generate", "40", "--seed", "8", "--last-date", "2025-06-30"});
        const auto first = downloadAll(a.port());
        const auto same = downloadAll(b.port());
        const auto other = downloadAll(c.port());
        QCOMPARE(first.size(), 40);
        QCOMPARE(same.size(), 40);
        QCOMPARE(other.size(), 40);
        bool allSame = true;
        bool anyDiffers = false;
        QSet<int> classes;
        for (int i = 0; i < 40; ++i) {
            // Seed 7 twice must give identical times and result codes for every test, and seed 8
            // must move at least one time. Times must rise strictly from test to test.
            allSame = allSame && first[i].dateTime() == same[i].dateTime() && first[i].ResultCode == same[i].ResultCode;
            anyDiffers = anyDiffers || first[i].dateTime() != other[i].dateTime();
            classes.insert(first[i].ResultCode);
            if (i > 0)
                QVERIFY(first[i - 1].dateTime() < first[i].dateTime());
        }
        QVERIFY(allSame);
        // The newest generated test falls on the date given with --last-date.
        QCOMPARE(first.last().Date, QDate(2025, 6, 30));
        QVERIFY(anyDiffers);
        // Among the 40 tests, at least one has result code 0 and none has -1.
        QVERIFY(classes.contains(0));
        QVERIFY(!classes.contains(-1));
    }

    void logsEveryFrameWithTime()
    {
        PrivatePortsFolder folder;
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("frames.log"));
        SimulatorProcess sim({"--generate", "2", "--log", log});
        QCOMPARE(downloadAll(sim.port()).size(), 2);
        // The simulator is stopped before the log is read, so it has finished writing.
        sim.stop();
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each log line is an ISO timestamp with milliseconds followed by one frame's bytes in
        // hex. Only the part after the timestamp is compared, so the lines must match these 16
        // frames exactly and in order.
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList frames{"40 57 FF FF 55", "40 57 FF 0A 60", "40 52 01 00 53", "40 52 02 00 54",
                                 "40 52 03 00 55", "40 52 04 00 56", "40 56 00 00 56", "40 56 01 00 57",
                                 "40 52 CD 00 1F", "40 52 CC 00 1E", "40 52 81 00 D3", "40 52 80 00 D2",
                                 "40 52 AB 00 FD", "40 52 AA 00 FC", "40 58 00 00 58", "40 58 01 00 59"};
        QCOMPARE(lines.size(), frames.size());
        for (int i = 0; i < frames.size(); ++i) {
            const QStringList parts = lines[i].split(QLatin1Char(' '));
            QVERIFY2(QDateTime::fromString(parts.first(), Qt::ISODateWithMs).isValid(), qPrintable(lines[i]));
            QCOMPARE(parts.mid(1).join(QLatin1Char(' ')), frames[i]);
        }
    }

    void droppedLineEndsTheSimulator()
    {
        PrivatePortsFolder folder;
        // With --drop-after 2 the download fails and downloadAll returns an empty list; the
        // simulator then ends on its own with code 0 and withdraws its link.
        SimulatorProcess sim({"--generate", "5", "--drop-after", "2"});
        QVERIFY(sim.started());
        QVERIFY(downloadAll(sim.port()).isEmpty());
        // The wait's own result is ignored; the state check that follows is what fails if the
        // process is still running.
        sim.process().waitForFinished(10000);
        QCOMPARE(sim.process().state(), QProcess::NotRunning);
        QCOMPARE(sim.process().exitCode(), 0);
        QVERIFY(!QFileInfo(sim.port()).isSymLink());
    }

    // A 26-byte reply at 9600 baud needs at least 26 byte times (27 ms).
    void byteTimingPacesReplies()
    {
        PrivatePortsFolder folder;
        SimulatorProcess sim({"--generate", "5", "--byte-timing"});
        serial::ComPort port;
        port.setPortName(sim.port());
        Ostrel driver;
        QVERIFY(driver.Connect(&port) && driver.ReadIdentity() && driver.ReadPointers());
        QElapsedTimer timer;
        // Timing starts after connect, identity and pointers, so only the record replies are
        // measured.
        timer.start();
        QVERIFY(driver.ReadRecords(5, nullptr, nullptr));
        // Five records need at least 5 × 27 = 135 ms; the failure message shows the measured time.
        QVERIFY2(timer.elapsed() >= 5 * 27, qPrintable(QString::number(timer.elapsed())));
        driver.Disconnect();
    }
};

PROMILOG_TEST_MAIN(TestOstrelSim)
#include "tst_ostrelsim.moc"

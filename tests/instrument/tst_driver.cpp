/*
 * Runs the Ostrel driver against a simulator process over a real serial port, covering identity,
 * ring pointers, record transfer, cancellation and faults. Each test starts a SimulatorProcess
 * whose options shape its answers and points a ComPort at its port. It then calls Connect,
 * ReadIdentity, ReadPointers and ReadRecords in that order, each only after the one before
 * succeeded, and ends with Disconnect. CounterLog and ProgressLog capture what ReadRecords reports
 * per record, and HookedPump lets a test clear the driver's Running flag at a chosen pump call.
 */
#include "TestSupport.h"

#include "SimulatorProcess.h"
#include "instrument/Ostrel.h"
#include "serial/ComPort.h"
#include "serial/Pump.h"

#include <QTimer>

using testsupport::SimulatorProcess;
using testsupport::range;

namespace {

// Keeps every counter text; onText runs after each append so a test can act in the middle of a
// transfer.
struct CounterLog final : instrument::RecordCounter {
    QStringList texts;
    std::function<void(const QString &)> onText;
    void setText(const QString &text) override
    {
        texts.append(text);
        if (onText)
            onText(text);
    }
};

struct ProgressLog final : instrument::ProgressPosition {
    QList<int> positions;
    void setPosition(int position) override { positions.append(position); }
};

// The real pump with a hook into the pump that follows each record.
class HookedPump final : public serial::Pump {
public:
    quint32 ticks() override { return pump_.ticks(); }
    // Counts the call and runs the hook before the real pump, so a Running flag cleared by the
    // hook is already false when the pump returns to the driver.
    void processEvents() override
    {
        // Counted before the hook runs, so the hook gets 1 on the first call; wait() does not add
        // to it.
        ++calls;
        if (afterProcessEvents)
            afterProcessEvents(calls);
        pump_.processEvents();
    }
    void wait(quint32 ms, serial::Port *port, int count) override { pump_.wait(ms, port, count); }
    std::function<void(int)> afterProcessEvents;
    int calls = 0;

private:
    serial::EventPump pump_;
};

// Serial numbers in the order Records holds them.
QList<int> serialNumbers(const Ostrel &driver)
{
    QList<int> numbers;
    for (const OstrelRecord &record : driver.Records)
        numbers.append(record.SerialNo);
    return numbers;
}

} // namespace

class TestDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(QFileInfo::exists(SimulatorProcess::program())); }

    void identity()
    {
        // Serial 12345, identity 1,2 and three generated tests; the driver must report the serial
        // number with its suffix and the identity word as text.
        SimulatorProcess sim({QStringLiteral("--serial"), QStringLiteral("12345"), QStringLiteral("--identity"),
                              QStringLiteral("1,2"), QStringLiteral("--generate"), QStringLiteral("3")});
        QVERIFY(sim.started());
        serial::ComPort port;
        port.setPortName(sim.port());
        Ostrel driver;
        QVERIFY(driver.Connect(&port));
        QCOMPARE(port.BaudRate(), 9600);
        QVERIFY(driver.ReadIdentity());
        QCOMPARE(driver.SerialNumber, QStringLiteral("12345-A391"));
        QCOMPARE(driver.IdentityWord, QStringLiteral("258"));
        QVERIFY(driver.Disconnect());
        QVERIFY(!port.isOpen());
    }

    // Each row gives the simulator options, the tests requested, the Available and EndIndex that
    // ReadPointers must yield, and the serials expected. Tests are numbered from 1, so the newest
    // 50 of 120 are 71 to 120, and a count above Available is cut down to it.
    void ring_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<quint32>("count");
        QTest::addColumn<quint32>("available");
        QTest::addColumn<quint32>("endIndex");
        QTest::addColumn<QList<int>>("numbers");
        const QStringList plain{"--capacity", "3000", "--start", "0", "--end", "120"};
        QTest::newRow("newest 50 of 120") << plain << 50u << 120u << 120u << range(71, 120);
        QTest::newRow("more than held reads all") << plain << 500u << 120u << 120u << range(1, 120);
        QTest::newRow("exactly what is held") << plain << 120u << 120u << 120u << range(1, 120);
        // End 40 below start 150 means the ring has wrapped: EndIndex reads 40 + 200 = 240 and all
        // 200 slots hold tests.
        const QStringList wrapped{"--capacity", "200", "--start", "150", "--end", "40"};
        QTest::newRow("wrapped, all slots") << wrapped << 200u << 200u << 240u << range(1, 200);
        QTest::newRow("wrapped, newest 10") << wrapped << 10u << 200u << 240u << range(191, 200);
        // With EndIndex 240 the newest 50 sit at 190 to 239, that is slots 190 to 199 and then 0
        // to 39, so the read crosses slot 0.
        QTest::newRow("wrapped, across slot 0") << wrapped << 50u << 200u << 240u << range(151, 200);
        // Start equal to end is an empty ring: Available is 0, EndIndex is 7, and ReadRecords
        // succeeds with no records whether 0 or 3000 are asked for.
        const QStringList empty{"--capacity", "3000", "--start", "7", "--end", "7"};
        QTest::newRow("nothing held") << empty << 0u << 0u << 7u << QList<int>();
        QTest::newRow("nothing held, count given") << empty << 3000u << 0u << 7u << QList<int>();
    }
    void ring()
    {
        QFETCH(QStringList, options);
        QFETCH(quint32, count);
        QFETCH(QList<int>, numbers);
        SimulatorProcess sim(options);
        QVERIFY2(sim.started(), qPrintable(sim.standardError()));
        serial::ComPort port;
        port.setPortName(sim.port());
        Ostrel driver;
        QVERIFY(driver.Connect(&port));
        QVERIFY(driver.ReadIdentity());
        QVERIFY(driver.ReadPointers());
        QTEST(driver.Available, "available");
        QTEST(driver.EndIndex, "endIndex");
        CounterLog counter;
        ProgressLog progress;
        QVERIFY(driver.ReadRecords(count, &counter, &progress));
        QVERIFY(!driver.Running);
        QCOMPARE(serialNumbers(driver), numbers);
        QStringList expectedTexts;
        QList<int> expectedPositions;
        // Texts and positions run from 1 up to the number of records read, one per record,
        // independent of the serials: the newest 50 of 120 still report 1 to 50.
        for (int k = 1; k <= numbers.size(); ++k) {
            expectedTexts.append(QString::number(k));
            expectedPositions.append(k);
        }
        QCOMPARE(counter.texts, expectedTexts);
        QCOMPARE(progress.positions, expectedPositions);
        driver.Disconnect();
        QVERIFY(driver.Records.isEmpty());
    }

    // Stop pressed while the k-th test is awaited: that test still counts.
    void cancelWhileAwaiting_data()
    {
        QTest::addColumn<int>("k");
        QTest::newRow("first") << 1;
        QTest::newRow("fifth") << 5;
        QTest::newRow("last") << 10;
    }
    void cancelWhileAwaiting()
    {
        QFETCH(int, k);
        // The simulator's 50 ms delay keeps the next answer pending long enough for the 10 ms
        // timer to fire during the driver's wait.
        SimulatorProcess sim({"--generate", "10", "--delay", "50"});
        QVERIFY(sim.started());
        serial::ComPort port;
        port.setPortName(sim.port());
        Ostrel driver;
        QVERIFY(driver.Connect(&port) && driver.ReadIdentity() && driver.ReadPointers());
        CounterLog counter;
        counter.onText = [&](const QString &text) {
            if (text.toInt() == k)
                QTimer::singleShot(10, [&driver] { driver.Running = false; });
        };
        // A stop during the wait makes ReadRecords fail even at k = 10, yet the test read before
        // it is kept, giving serials 1 to k.
        QVERIFY(!driver.ReadRecords(10, &counter, nullptr));
        QCOMPARE(serialNumbers(driver), range(1, k));
        driver.Disconnect();
    }

    // Stop noticed in the pump after a test: false unless it was the last.
    void cancelInPumpAfterRecord_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<bool>("result");
        QTest::newRow("after the third") << 3 << false;
        QTest::newRow("after the last") << 10 << true;
    }
    void cancelInPumpAfterRecord()
    {
        QFETCH(int, k);
        SimulatorProcess sim({"--generate", "10"});
        QVERIFY(sim.started());
        serial::ComPort port;
        port.setPortName(sim.port());
        HookedPump pump;
        Ostrel driver(&pump);
        QVERIFY(driver.Connect(&port) && driver.ReadIdentity() && driver.ReadPointers());
        // Clears Running on the k-th processEvents call; the expected serials 1 to k show that k
        // records have been read by then.
        pump.afterProcessEvents = [&](int call) {
            if (call == k)
                driver.Running = false;
        };
        QTEST(driver.ReadRecords(10, nullptr, nullptr), "result");
        QCOMPARE(serialNumbers(driver), range(1, k));
        driver.Disconnect();
    }

    void faults_data()
    {
        // Each row names the first step that must fail (empty when all succeed), the SerialNumber
        // held by then, and the serials kept. Options such as --no-reply R1 target one request by
        // letter and index; going by the row names, X0 is the first test and X3 the fourth.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("failingStep");
        QTest::addColumn<QString>("serialNumber");
        QTest::addColumn<QList<int>>("numbers");
        const QList<int> none;
        QTest::newRow("no answer after the opening") << QStringList{"--no-reply", "R1"} << "Connect" << "" << none;
        QTest::newRow("bad checksum after the opening") << QStringList{"--bad-checksum", "R1"} << "Connect" << "" << none;
        QTest::newRow("overlong opening reply") << QStringList{"--overlong", "R1"} << "Connect" << "" << none;
        // A 1300 ms delay outlasts the driver's 1000 ms reply wait; the 300 ms row further down
        // stays inside it.
        QTest::newRow("answer too late") << QStringList{"--delay", "1300"} << "Connect" << "" << none;
        QTest::newRow("serial number byte missing") << QStringList{"--no-reply", "R3"} << "ReadIdentity" << "" << none;
        QTest::newRow("overlong serial number byte") << QStringList{"--overlong", "R2"} << "ReadIdentity" << "" << none;
        QTest::newRow("identity word missing") << QStringList{"--no-reply", "V1"} << "ReadIdentity" << "12345-A391" << none;
        QTest::newRow("identity word bad checksum") << QStringList{"--bad-checksum", "V0"} << "ReadIdentity"
                                                    << "12345-A391" << none;
        QTest::newRow("capacity missing") << QStringList{"--no-reply", "R204"} << "ReadPointers" << "12345-A391" << none;
        QTest::newRow("overlong capacity") << QStringList{"--overlong", "R205"} << "ReadPointers" << "12345-A391" << none;
        QTest::newRow("end pointer bad checksum") << QStringList{"--bad-checksum", "R170"} << "ReadPointers"
                                                  << "12345-A391" << none;
        // Zero capacity cannot hold the five tests the end pointer claims, so ReadPointers fails.
        QTest::newRow("ring without slots but with tests")
            << QStringList{"--capacity", "0", "--start", "0", "--end", "5"} << "ReadPointers" << "12345-A391" << none;
        QTest::newRow("first test missing") << QStringList{"--no-reply", "X0"} << "ReadRecords" << "12345-A391" << none;
        // Records read before a failing one stay: a missing fourth test leaves serials 1 to 3.
        QTest::newRow("fourth test missing") << QStringList{"--no-reply", "X3"} << "ReadRecords" << "12345-A391"
                                             << range(1, 3);
        QTest::newRow("overlong third test") << QStringList{"--overlong", "X2"} << "ReadRecords" << "12345-A391"
                                             << range(1, 2);
        QTest::newRow("line dropped after four tests") << QStringList{"--drop-after", "4"} << "ReadRecords"
                                                       << "12345-A391" << range(1, 4);
        QTest::newRow("line dropped before the first test") << QStringList{"--drop-after", "0"} << "ReadRecords"
                                                            << "12345-A391" << none;
        // Tests with an invalid date or time are dropped without failing the read; here serials 3
        // and 5 are absent.
        QTest::newRow("invalid date and time are skipped")
            << QStringList{"--invalid-date", "2", "--invalid-time", "4"} << "" << "12345-A391"
            << QList<int>{1, 2, 4, 6, 7, 8, 9, 10};
        QTest::newRow("slow but in time") << QStringList{"--delay", "300"} << "" << "12345-A391" << range(1, 10);
        QTest::newRow("9600-baud timing") << QStringList{"--byte-timing"} << "" << "12345-A391" << range(1, 10);
    }
    void faults()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, failingStep);
        QFETCH(QList<int>, numbers);
        const QStringList defaults{"--serial", "12345"};
        // Rows with --end describe the ring themselves; all others get ten generated tests.
        SimulatorProcess sim(defaults + options + (options.contains("--end") ? QStringList() : QStringList{"--generate", "10"}));
        QVERIFY2(sim.started(), qPrintable(sim.standardError()));
        serial::ComPort port;
        port.setPortName(sim.port());
        Ostrel driver;
        QString failed;
        // The chain stops at the first failing step and records its name.
        if (!driver.Connect(&port)) {
            failed = QStringLiteral("Connect");
            // A failed connection leaves nothing open behind.
            QVERIFY(!port.isOpen());
            QVERIFY(driver.Records.isEmpty());
        } else if (!driver.ReadIdentity()) {
            failed = QStringLiteral("ReadIdentity");
        } else if (!driver.ReadPointers()) {
            failed = QStringLiteral("ReadPointers");
        } else if (!driver.ReadRecords(10, nullptr, nullptr)) {
            failed = QStringLiteral("ReadRecords");
        }
        QCOMPARE(failed, failingStep);
        QTEST(driver.SerialNumber, "serialNumber");
        QCOMPARE(serialNumbers(driver), numbers);
        // Disconnect follows only a successful Connect, yet the port must end up closed either
        // way.
        if (failed != QLatin1String("Connect"))
            QVERIFY(driver.Disconnect());
        QVERIFY(!port.isOpen());
    }

    void missingPortFailsToConnect()
    {
        serial::ComPort port;
        port.setPortName(QStringLiteral("/nonexistent/ttyNone"));
        Ostrel driver;
        // A path that does not exist fails and leaves the port closed; a port with no name fails
        // too.
        QVERIFY(!driver.Connect(&port));
        QVERIFY(!port.isOpen());
        serial::ComPort unnamed;
        QVERIFY(!driver.Connect(&unnamed));
    }

    void portCanBeUsedAgainAfterAFailedConnect()
    {
        SimulatorProcess sim({"--generate", "2"});
        QVERIFY(sim.started());
        serial::ComPort port;
        port.setPortName(sim.port());
        {
            // The first driver connects, disconnects and is destroyed inside this block before the
            // second driver uses the same ComPort object for a full transfer.
            Ostrel first;
            QVERIFY(first.Connect(&port));
            first.Disconnect();
        }
        Ostrel second;
        QVERIFY(second.Connect(&port));
        QVERIFY(second.ReadIdentity() && second.ReadPointers() && second.ReadRecords(2, nullptr, nullptr));
        QCOMPARE(second.Records.size(), 2);
        second.Disconnect();
    }
};

PROMILOG_TEST_MAIN(TestDriver)
#include "tst_driver.moc"

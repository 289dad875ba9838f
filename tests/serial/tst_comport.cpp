/*
 * Drives serial::ComPort against pseudo-terminals that the test opens itself. It checks name
 * resolution, line settings, open failures, byte transfer, hang-up detection and the event pump's
 * waits. Each test makes a Pty, points a port at its slave path and plays the far end on the
 * master descriptor. Several checks call the port while no Qt event is processed, to show that
 * counts and errors come from the driver itself. Others run serial::EventPump::wait and measure
 * its ticks against wall time and the process's processor time.
 */
#include "TestSupport.h"

#include "serial/ComPort.h"
#include "serial/PortError.h"
#include "serial/PortList.h"
#include "serial/Pump.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal made by the test: the port opens its slave, the test
// plays the instrument on the master.
struct Pty {
    // The master is opened non-blocking and without becoming the controlling terminal, so
    // readMaster returns at once when nothing has come. grantpt and unlockpt must succeed before
    // the slave can be opened. On any failure path stays empty, while master may still hold a
    // descriptor.
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            path = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty() { closeMaster(); }
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        // Resetting to -1 lets the destructor run after an explicit closeMaster without closing
        // the same number twice.
        master = -1;
    }
    QByteArray readMaster()
    {
        char buffer[64];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        // A read of nothing, or EAGAIN on the non-blocking master, gives an empty array, so
        // callers can keep appending it in a retry loop.
        return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    }
    int master = -1;
    QString path;
};

double processCpuMs()
{
    // std::clock counts processor time used by the process, not wall time. Scaling it to
    // milliseconds lets it be set against a wall-clock wait.
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

class TestComPort : public QObject {
    Q_OBJECT
private slots:
    void systemLocation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("location");
        // A bare device name gains the /dev/ prefix; a name containing a slash, absolute or
        // relative, is used as given.
        QTest::newRow("device name") << "ttyS0" << "/dev/ttyS0";
        QTest::newRow("absolute path") << "/dev/pts/3" << "/dev/pts/3";
        QTest::newRow("relative path") << "./link" << "./link";
    }
    void systemLocation()
    {
        QFETCH(QString, name);
        QTEST(serial::ComPort::systemLocation(name), "location");
    }

    // The port list offers a running simulator under its link's short name.
    void opensAnnouncedPortByItsShortName()
    {
        Pty pty;
        QTemporaryDir runtime;
        const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
        // Points the announced-ports folder into a temporary directory, so the link made below is
        // the only announcement and nothing outside the test is touched.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        const QString folder = serial::announcedPortsDir();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(pty.path, folder + QStringLiteral("/ostrel7")));
        // Resolved before opening: a bare name that matches an announced link resolves to the
        // link's full path rather than to one under /dev.
        const QString location = serial::ComPort::systemLocation(QStringLiteral("ostrel7"));
        serial::ComPort port;
        port.setPortName(QStringLiteral("ostrel7"));
        port.Open();
        const bool opened = port.isOpen();
        port.Close();
        // Restored before any check, because a failing QCOMPARE returns from the slot and would
        // leave the variable pointing at a deleted folder for later tests.
        qputenv("XDG_RUNTIME_DIR", previous);
        QCOMPARE(location, folder + QStringLiteral("/ostrel7"));
        QVERIFY(opened);
    }

    void opensPseudoTerminalWithLineSettings()
    {
        Pty pty;
        QVERIFY(!pty.path.isEmpty());
        serial::ComPort port;
        port.setPortName(pty.path);
        port.Open();
        QVERIFY(port.isOpen());
        port.Open(); // an open port stays open
        QVERIFY(port.isOpen());

        // Line settings belong to the terminal, not to a descriptor, so a second descriptor on the
        // slave sees what Open set: 9600 baud, 8 data bits, no parity, one stop bit, no hardware
        // or software flow control and non-canonical input.
        const int slave = ::open(QFile::encodeName(pty.path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(slave >= 0);
        termios tio{};
        QCOMPARE(::tcgetattr(slave, &tio), 0);
        ::close(slave);
        QCOMPARE(::cfgetospeed(&tio), speed_t(B9600));
        QCOMPARE(int(tio.c_cflag & CSIZE), int(CS8));
        QCOMPARE(int(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS)), 0);
        QCOMPARE(int(tio.c_iflag & (IXON | IXOFF)), 0);
        QCOMPARE(int(tio.c_lflag & ICANON), 0);
        port.Close();
        QVERIFY(!port.isOpen());
    }

    void openFailureThrows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("missing device") << "/nonexistent/ttyX" << int(serial::PortError::Kind::Missing);
        QTest::newRow("no name") << "" << int(serial::PortError::Kind::NoName);
        // QFINDTESTDATA finds this very source file, an existing regular file, which must be
        // refused as no serial line. /dev/null, a character device that is no terminal, must be
        // refused the same way.
        QTest::newRow("regular file") << QFINDTESTDATA("tst_comport.cpp") << int(serial::PortError::Kind::NotSerial);
        QTest::newRow("device that is no line") << "/dev/null" << int(serial::PortError::Kind::NotSerial);
    }
    void openFailureThrows()
    {
        QFETCH(QString, name);
        serial::ComPort port;
        port.setPortName(name);
        QVERIFY_THROWS_EXCEPTION(serial::PortError, port.Open());
        QVERIFY(!port.isOpen());
        try {
            // A second Open on the still-closed port throws again, which lets the error's kind be
            // inspected; the first call only proves the exception type.
            port.Open();
        } catch (const serial::PortError &error) {
            QTEST(int(error.kind()), "kind");
        }
    }

    void transmitsAndReceives()
    {
        Pty pty;
        serial::ComPort port;
        port.setPortName(pty.path);
        port.Open();
        port.TransmitChar(0x40);
        port.TransmitChar(0x52);
        QByteArray received;
        // QTRY_COMPARE re-evaluates the expression while processing events, each time appending
        // whatever the master holds by then, until both bytes are in or it times out.
        QTRY_COMPARE((received += pty.readMaster()), QByteArray("\x40\x52"));

        QCOMPARE(::write(pty.master, "abcd", 4), ssize_t(4));
        QTRY_COMPARE(port.InputCount(), 4);
        char buffer[8] = {};
        QCOMPARE(port.Read(buffer, 2), 2);
        QCOMPARE(QByteArray(buffer, 2), QByteArray("ab"));
        QCOMPARE(port.InputCount(), 2);
        // The first flag drops the input side: both unread bytes vanish, and a Read afterwards
        // finds nothing.
        port.ClearBuffer(true, false);
        QCOMPARE(port.InputCount(), 0);
        QCOMPARE(port.Read(buffer, 4), 0); // returns at once with nothing

        // Counted and read from the driver's queue while no event is handled.
        QCOMPARE(::write(pty.master, "efgh", 4), ssize_t(4));
        QElapsedTimer queued;
        queued.start();
        // A plain sleep loop with no event processing, so InputCount must ask the driver's queue
        // itself. It polls every millisecond for at most five seconds.
        while (port.InputCount() < 4 && queued.elapsed() < 5000)
            ::usleep(1000);
        QCOMPARE(port.InputCount(), 4);
        QCOMPARE(port.Read(buffer, 8), 4);
        QCOMPARE(QByteArray(buffer, 4), QByteArray("efgh"));
    }

    // The device going away must surface as an error of the next call, even
    // when no event has been handled since.
    void hangUpRaises()
    {
        Pty pty;
        serial::ComPort port;
        port.setPortName(pty.path);
        port.Open();
        // Closing the only master descriptor hangs up the slave that the port holds open.
        pty.closeMaster();
        QElapsedTimer timer;
        timer.start();
        bool raised = false;
        // Polls every 20 ms for up to five seconds without handling events, until InputCount
        // throws PortError.
        while (!raised && timer.elapsed() < 5000) {
            try {
                port.InputCount();
                ::usleep(20000);
            } catch (const serial::PortError &) {
                raised = true;
            }
        }
        QVERIFY(raised);
        // Close after the error still leaves the port closed.
        port.Close();
        QVERIFY(!port.isOpen());
    }

    void waitWakesOnArrivalAndSleepsOtherwise()
    {
        Pty pty;
        serial::ComPort port;
        port.setPortName(pty.path);
        port.Open();
        serial::EventPump pump;

        // The byte is written from a timer, so it only arrives if pump.wait processes events while
        // it waits.
        QTimer::singleShot(50, [&pty] { QCOMPARE(::write(pty.master, "x", 1), ssize_t(1)); });
        const quint32 start = pump.ticks();
        // ticks is a quint32, so the unsigned difference stays right across a wraparound. Each
        // pass waits for the rest of the 10000-tick budget, e.g. 9950 after 50 ticks, until one
        // byte is counted.
        while (port.InputCount() < 1 && pump.ticks() - start < 10000)
            pump.wait(10000 - (pump.ticks() - start), &port, 1);
        QCOMPARE(port.InputCount(), 1);
        QVERIFY2(pump.ticks() - start < 5000, "the wait did not end when the byte arrived");

        // Waiting on nothing must not spin: far less processor time than wall time.
        const double cpuBefore = processCpuMs();
        const quint32 before = pump.ticks();
        // No port and no byte count make this a pure sleep of 300 ticks. It must last at least
        // that long in wall time but use under 100 ms of processor time.
        pump.wait(300, nullptr, 0);
        const quint32 waited = pump.ticks() - before;
        QVERIFY(waited >= 300);
        QVERIFY2(processCpuMs() - cpuBefore < 100, "waiting burnt processor time");
    }

    // A reply coming in byte by byte at the line's pace wakes the waiter
    // once it is whole, not once a byte; one that stays short is still
    // counted whole when the wait gives up.
    void replyWakesTheWaitOnce_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("expected");
        QTest::newRow("whole reply") << 12 << 12;
        // Only 5 of the 12 expected bytes are sent, so the wait must run its full 1000 ticks.
        QTest::newRow("short reply") << 5 << 12;
    }
    void replyWakesTheWaitOnce()
    {
        QFETCH(int, sent);
        QFETCH(int, expected);
        Pty pty;
        serial::ComPort port;
        port.setPortName(pty.path);
        port.Open();
        serial::EventPump pump;
        int wakes = 0;
        // Counts every inputArrived signal that the port emits during the wait.
        connect(&port, &serial::Port::inputArrived, this, [&wakes] { ++wakes; });

        int written = 0;
        QTimer line;
        // A precise 2 ms timer writes one byte per tick, e.g. 12 bytes over about 24 ms, and stops
        // itself once `sent` bytes are out.
        line.setTimerType(Qt::PreciseTimer);
        connect(&line, &QTimer::timeout, this, [&] {
            QCOMPARE(::write(pty.master, "r", 1), ssize_t(1));
            if (++written == sent)
                line.stop();
        });
        line.start(2);
        const quint32 start = pump.ticks();
        // Blocks until `expected` bytes are counted or 1000 ticks pass; the line timer above only
        // fires because the wait processes events.
        pump.wait(1000, &port, expected);
        const quint32 waited = pump.ticks() - start;
        QCOMPARE(written, sent);
        QCOMPARE(port.InputCount(), sent);
        if (sent == expected) {
            QVERIFY2(waited < 1000, "the wait did not end when the reply was whole");
            // A whole reply may wake the waiter at most twice, where twelve wakes would mean one
            // per byte.
            QCOMPARE_LE(wakes, 2);
        } else {
            QCOMPARE_GE(waited, 1000u);
        }
    }

    // While a long reply crosses the line the wait sleeps, yet the
    // application's events are not held back for the whole of it.
    void longReplyKeepsEventsFlowing()
    {
        Pty pty;
        serial::ComPort port;
        port.setPortName(pty.path);
        port.Open();
        serial::EventPump pump;
        // With a start bit, eight data bits and a stop bit per byte, 250 bytes take 250 × 10 /
        // 9600 ≈ 0.26 s.
        constexpr int LongReply = 250; // about 260 ms at 9600 baud
        QCOMPARE_GE(port.lineTimeMs(LongReply), 250u);

        QElapsedTimer clock;
        qint64 handledAt = -1;
        QTimer::singleShot(5, [&] { handledAt = clock.elapsed(); });
        clock.start();
        // No byte is ever written, so the wait runs its full 400 ticks. The 5 ms timer must still
        // fire within its first 150 ms.
        pump.wait(400, &port, LongReply);
        QCOMPARE_GE(clock.elapsed(), 400);
        // handledAt stays -1 unless the timer's lambda ran during the wait.
        QVERIFY(handledAt >= 0);
        QCOMPARE_LT(handledAt, 150);
    }
};

PROMILOG_TEST_MAIN(TestComPort)
#include "tst_comport.moc"

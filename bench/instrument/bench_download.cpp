// Downloads tests from ostrel-sim and sets the time taken against the time
// the line itself needs, and the processor time against that of the same
// line calls made bare. Usage: bench_download [records] (default 1000).
#include "instrument/Frames.h"
#include "instrument/Ostrel.h"
#include "serial/ComPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <ctime>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <sys/resource.h>

namespace {

constexpr double ByteSeconds = 10.0 / 9600.0;
constexpr double PauseAfterSentByte = 0.001;
constexpr double OpeningPause = 0.100;

// Counts the bytes crossing the line, to compute what the wire needs.
class CountingPort final : public serial::Port {
public:
    CountingPort() { connect(&port_, &serial::Port::inputArrived, this, &serial::Port::inputArrived); }
    QString portName() const override { return port_.portName(); }
    void setPortName(const QString &name) override { port_.setPortName(name); }
    qint32 BaudRate() const override { return port_.BaudRate(); }
    void setBaudRate(qint32 baud) override { port_.setBaudRate(baud); }
    void Open() override { port_.Open(); }
    void Close() override { port_.Close(); }
    bool isOpen() const override { return port_.isOpen(); }
    void TransmitChar(quint8 byte) override
    {
        port_.TransmitChar(byte);
        ++sent;
    }
    int InputCount() override { return port_.InputCount(); }
    int Read(char *buffer, int count) override
    {
        const int n = port_.Read(buffer, count);
        received += n;
        return n;
    }
    void ClearBuffer(bool input, bool output) override { port_.ClearBuffer(input, output); }
    void expectInput(int count) override { port_.expectInput(count); }
    quint32 lineTimeMs(int count) const override { return port_.lineTimeMs(count); }

    qint64 sent = 0;
    qint64 received = 0;

private:
    serial::ComPort port_;
};

double cpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// How often the process went to sleep waiting: each costs a switch of task.
long sleeps()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

struct Run {
    bool ok = false;
    int records = 0;
    double wall = 0;
    double cpu = 0;
    long sleeps = 0;
    qint64 sent = 0;
    qint64 received = 0;
    double wire() const { return double(sent + received) * ByteSeconds + double(sent) * PauseAfterSentByte + OpeningPause; }
};

// Starts the simulator with the given tests and returns its line's path,
// empty when it did not come up.
QString startSimulator(QProcess &sim, int records, bool byteTiming)
{
    QStringList arguments{QStringLiteral("--generate"), QString::number(records), QStringLiteral("--capacity"),
                          QString::number(qMax(records, 3000))};
    if (byteTiming)
        arguments << QStringLiteral("--byte-timing");
    sim.start(QDir(QStringLiteral(PROMILOG_BIN_DIR)).absoluteFilePath(QStringLiteral("ostrel-sim")), arguments);
    if (!sim.waitForStarted(10000) || !sim.waitForReadyRead(10000))
        return {};
    return QString::fromLocal8Bit(sim.readLine()).trimmed().mid(5);
}

void stopSimulator(QProcess &sim)
{
    sim.terminate();
    sim.waitForFinished(5000);
}

Run download(int records, bool byteTiming)
{
    QProcess sim;
    Run run;
    const QString portName = startSimulator(sim, records, byteTiming);
    if (portName.isEmpty())
        return run;

    CountingPort port;
    port.setPortName(portName);
    Ostrel instrument;
    QElapsedTimer wall;
    const double cpuStart = cpuSeconds();
    const long sleepsStart = sleeps();
    wall.start();
    run.ok = instrument.Connect(&port) && instrument.ReadIdentity() && instrument.ReadPointers()
             && instrument.ReadRecords(quint32(records), nullptr, nullptr);
    run.records = int(instrument.Records.size());
    instrument.Disconnect();
    run.wall = double(wall.nsecsElapsed()) / 1e9;
    run.cpu = cpuSeconds() - cpuStart;
    run.sleeps = sleeps() - sleepsStart;
    run.sent = port.sent;
    run.received = port.received;
    stopSimulator(sim);
    return run;
}

// The share of the bare system calls a download cannot do without, made
// straight on the simulator's line with nothing around them: each request
// byte written alone and followed by its pause, one sleep while the reply
// crosses the line, its bytes counted and read. What the machine charges for
// these alone (sleeps and wake-ups above all) is the floor under the
// download's own share.
double bareLineShare(int records)
{
    QProcess sim;
    const QString portName = startSimulator(sim, records, true);
    const int fd = portName.isEmpty() ? -1
                                      : ::open(QFile::encodeName(portName).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    settings.c_cc[VMIN] = instrument::RecordReplyLength;
    settings.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &settings);
    const timespec pause{0, 1000000L};
    const timespec reply{0, long(serial::ComPort().lineTimeMs(instrument::RecordReplyLength)) * 1000000L};
    int whole = 0;
    QElapsedTimer wall;
    const double cpuStart = cpuSeconds();
    wall.start();
    for (int i = 0; i < records; ++i) {
        const instrument::Frame frame =
            instrument::buildFrame(instrument::Command::Record, quint8(i & 0xFF), quint8(i >> 8));
        for (int k = 0; k < instrument::FrameLength; ++k) {
            if (::write(fd, &frame[size_t(k)], 1) != 1)
                break;
            if (k + 1 < instrument::FrameLength)
                ::nanosleep(&pause, nullptr);
        }
        ::nanosleep(&reply, nullptr);
        int queued = 0;
        for (int look = 0;
             look < 1000 && ::ioctl(fd, FIONREAD, &queued) == 0 && queued < instrument::RecordReplyLength; ++look)
            ::nanosleep(&pause, nullptr);
        char bytes[instrument::RecordReplyLength];
        if (::read(fd, bytes, sizeof bytes) == instrument::RecordReplyLength)
            ++whole;
    }
    const double share = (cpuSeconds() - cpuStart) / (double(wall.nsecsElapsed()) / 1e9);
    ::close(fd);
    stopSimulator(sim);
    return whole == records ? share : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    QTextStream out(stdout);
    if (records < 1 || records > 65535) {
        out << "usage: bench_download [records 1..65535]\n";
        return 1;
    }

    const Run timed = download(records, true);
    if (!timed.ok || timed.records != records) {
        out << "download with byte timing failed (" << timed.records << " records)\n";
        return 1;
    }
    out << "records:                  " << records << '\n'
        << "bytes sent / received:    " << timed.sent << " / " << timed.received << '\n'
        << "wire time:                " << QString::number(timed.wire(), 'f', 3) << " s\n"
        << "wall time:                " << QString::number(timed.wall, 'f', 3) << " s\n"
        << "wall / wire:              " << QString::number(timed.wall / timed.wire(), 'f', 3) << "  (target <= 1.10)\n"
        << "process CPU time:         " << QString::number(timed.cpu, 'f', 3) << " s\n"
        << "CPU / wall:               " << QString::number(timed.cpu / timed.wall, 'f', 4) << "  (target <= 0.01)\n"
        << "sleeps per record:        " << QString::number(double(timed.sleeps) / records, 'f', 2) << '\n';
    const double bare = bareLineShare(records);
    if (bare <= 0) {
        out << "the bare line calls failed\n";
        return 1;
    }
    out << "bare line calls, CPU / wall: " << QString::number(bare, 'f', 4)
        << "  (the same writes, pauses, waits and reads alone)\n"
        << "download / bare line calls:  " << QString::number(timed.cpu / timed.wall / bare, 'f', 2) << '\n';

    const Run fast = download(records, false);
    if (!fast.ok || fast.records != records) {
        out << "download without byte timing failed\n";
        return 1;
    }
    // Without byte timing the simulator answers at once, yet the driver does
    // not look for a reply before a real line could have carried it: what
    // the wall time holds beyond the wire's is the software's own.
    out << "without byte timing:\n"
        << "  wall per record:        " << QString::number((fast.wall - OpeningPause) / records * 1e3, 'f', 3) << " ms\n"
        << "  wire per record:        " << QString::number((fast.wire() - OpeningPause) / records * 1e3, 'f', 3) << " ms\n"
        << "  wall / wire:            " << QString::number(fast.wall / fast.wire(), 'f', 3) << '\n'
        << "  CPU per record:         " << QString::number(fast.cpu / records * 1e3, 'f', 3) << " ms\n";
    return 0;
}

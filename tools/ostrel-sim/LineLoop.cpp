/*
 * Runs the simulator's serial line. It waits on the pseudo-terminal master, feeds what the program
 * sends through the InstrumentModel, logs each received frame and writes the replies back on a
 * schedule. Replies are queued byte by byte with due times in out, so a delay or 9600-baud pacing
 * holds without blocking reads. The loop wakes either for input or for the next due byte.
 */
#include "LineLoop.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <deque>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace sim {

namespace {

// That is 1041666 ns, about 1.04 ms per byte.
constexpr qint64 ByteNs = 10 * 1000000000LL / 9600; // 10 bits per byte at 9600 baud

qint64 nowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct OutByte {
    qint64 due;
    char byte;
};

class FrameLog {
public:
    explicit FrameLog(const QString &path) : file_(path)
    {
        // With an empty path the file stays closed and write does nothing.
        if (!path.isEmpty())
            file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    void write(const InstrumentModel::Received &item)
    {
        if (!file_.isOpen())
            return;
        QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toLatin1();
        line += ' ';
        line += item.frame.toHex(' ').toUpper();
        // Only the first matching note is added. W frames get no note for a missing reply, because
        // none is expected.
        if (!item.isFrame)
            line += " (out of step, skipped)";
        else if (!item.checksumOk)
            line += " (bad checksum, ignored)";
        else if (!item.reply && item.frame[1] != 'W')
            line += " (no reply)";
        line += '\n';
        file_.write(line);
        file_.flush();
    }

private:
    QFile file_;
};

} // namespace

LineEnd serveLine(int masterFd, InstrumentModel &model, const LineTiming &timing,
                  volatile std::sig_atomic_t &stopRequested, const sigset_t &waitMask)
{
    FrameLog log(timing.logPath);
    std::deque<OutByte> out;
    int recordRepliesSent = 0;
    while (!stopRequested) {
        timespec timeout{};
        timespec *timeoutPtr = nullptr;
        if (!out.empty()) {
            const qint64 wait = qMax<qint64>(0, out.front().due - nowNs());
            timeout.tv_sec = time_t(wait / 1000000000LL);
            timeout.tv_nsec = long(wait % 1000000000LL);
            timeoutPtr = &timeout;
        }
        pollfd fd{masterFd, POLLIN, 0};
        // The wait mask applies only during ppoll, so a stop signal interrupts it with EINTR and
        // the loop condition then sees stopRequested. A null timeout waits for input alone while
        // nothing is queued.
        const int ready = ::ppoll(&fd, 1, timeoutPtr, &waitMask);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return LineEnd::Failed;
        }
        if (ready > 0 && (fd.revents & POLLIN)) {
            char buffer[256];
            const ssize_t got = ::read(masterFd, buffer, sizeof buffer);
            if (got > 0) {
                const qint64 received = nowNs();
                for (const auto &item : model.feed(QByteArray(buffer, got))) {
                    log.write(item);
                    // The line goes dead when the test after the last one
                    // allowed is asked for.
                    if (item.asksForRecord && timing.dropAfterRecords >= 0
                        && recordRepliesSent >= timing.dropAfterRecords)
                        return LineEnd::Dropped;
                    if (!item.reply)
                        continue;
                    // The drop check comes before the count and only answered requests count, so a
                    // limit of 2 answers two record requests and drops the line on the third.
                    if (item.asksForRecord)
                        ++recordRepliesSent;
                    // A reply never starts before the previous one has finished. With byte timing
                    // and no delay, a four-byte reply received at t goes out at t plus 2, 3, 4 and
                    // 5 byte times, about 2.1 to 5.2 ms.
                    qint64 start = received + timing.replyDelayMs * 1000000LL + (timing.byteTiming ? ByteNs : 0);
                    if (!out.empty())
                        start = qMax(start, out.back().due);
                    for (qsizetype i = 0; i < item.reply->size(); ++i) {
                        const qint64 due = timing.byteTiming ? start + (i + 1) * ByteNs : start;
                        out.push_back({due, item.reply->at(i)});
                    }
                }
            }
        }
        QByteArray due;
        const qint64 now = nowNs();
        while (!out.empty() && out.front().due <= now) {
            due.append(out.front().byte);
            out.pop_front();
        }
        // All bytes already due go out in one write. EAGAIN from the nonblocking master is not
        // treated as a failure.
        if (!due.isEmpty() && ::write(masterFd, due.constData(), size_t(due.size())) < 0 && errno != EAGAIN)
            return LineEnd::Failed;
    }
    return LineEnd::Stopped;
}

} // namespace sim

#pragma once

#include "serial/Port.h"
#include "serial/Pump.h"

#include <QByteArray>
#include <QList>
#include <QMap>

namespace testsupport {

// A port whose input is scripted against a fake clock: bytes queued for a
// tick arrive when the clock reaches it.
class FakePort final : public serial::Port {
public:
    QString portName() const override { return QStringLiteral("fake"); }
    void setPortName(const QString &) override {}
    qint32 BaudRate() const override { return baud; }
    void setBaudRate(qint32 rate) override { baud = rate; }
    void Open() override { open = true; }
    void Close() override { open = false; }
    bool isOpen() const override { return open; }
    void TransmitChar(quint8 byte) override { sent.append({now ? *now : 0, byte}); }
    int InputCount() override { return int(input.size()); }
    int Read(char *buffer, int count) override
    {
        const int n = qMin(count, int(input.size()));
        std::copy_n(input.constData(), n, buffer);
        input.remove(0, n);
        return n;
    }
    void ClearBuffer(bool in, bool) override
    {
        if (in) {
            input.clear();
            ++purges;
        }
    }

    void deliverUpTo(quint32 tick, quint32 start)
    {
        for (auto it = scheduled.begin(); it != scheduled.end();) {
            if (it.key() - start <= tick - start) { // relative to the start, across a wrap
                input += it.value();
                it = scheduled.erase(it);
            } else {
                ++it;
            }
        }
    }

    struct Sent {
        quint32 tick;
        quint8 byte;
    };
    QList<Sent> sent;
    QByteArray input;
    QMap<quint32, QByteArray> scheduled;
    const quint32 *now = nullptr;
    qint32 baud = 0;
    bool open = false;
    int purges = 0;
};

// A clock that moves only when the driver waits: each wait jumps to the
// next scripted arrival or to the end of the wait, whichever comes first.
class FakePump final : public serial::Pump {
public:
    explicit FakePump(FakePort &port, quint32 start = 0) : now(start), port_(port), start_(start)
    {
        port_.now = &now;
    }
    quint32 ticks() override { return now; }
    void processEvents() override { ++pumped; }
    void wait(quint32 ms, serial::Port *port, int) override
    {
        ++waits;
        // Times relative to the start, so a clock that wraps compares right.
        const quint32 nowRel = now - start_;
        quint32 untilRel = nowRel + ms;
        if (port) {
            for (auto it = port_.scheduled.cbegin(); it != port_.scheduled.cend(); ++it) {
                const quint32 rel = it.key() - start_;
                if (rel >= nowRel && rel < untilRel)
                    untilRel = rel;
            }
        }
        now = start_ + untilRel;
        port_.deliverUpTo(now, start_);
    }

    quint32 now;
    int waits = 0;
    int pumped = 0;

private:
    FakePort &port_;
    quint32 start_;
};

} // namespace testsupport

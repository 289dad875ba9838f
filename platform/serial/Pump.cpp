#include "serial/Pump.h"

#include "serial/Port.h"
#include "serial/PortError.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <algorithm>
#include <ctime>
#include <limits>

namespace serial {

EventPump::EventPump()
{
    clock_.start();
}

quint32 EventPump::ticks()
{
    return quint32(clock_.elapsed());
}

void EventPump::processEvents()
{
    QCoreApplication::processEvents();
    pumped_ = ticks();
}

void EventPump::sleep(quint32 ms)
{
    const timespec pause{long(ms / 1000), long(ms % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

void EventPump::sleepHoldingEvents(quint32 ms)
{
    while (ms > 0) {
        if (ticks() - pumped_ >= HeldBackMs)
            processEvents();
        const quint32 slice = qMin(ms, HeldBackMs);
        sleep(slice);
        ms -= slice;
    }
}

void EventPump::Alarms::timerEvent(QTimerEvent *event)
{
    killTimer(event->timerId());
    fired.push_back(event->timerId());
}

void EventPump::wait(quint32 ms, Port *port, int count)
{
    if (ms == 0) {
        processEvents();
        return;
    }
    if (!port && ms <= ShortPauseMs) {
        // A pause between two bytes sent: a round through the event loop
        // costs several times the processor time of a plain sleep.
        sleep(ms);
        return;
    }
    if (port && waitOutLine(ms, port, count))
        return;
    // Events are handled one batch at a time until the wait is over: a
    // nested event loop would need waking up again to be left.
    bool arrived = false;
    struct Expecting {
        Port *port;
        ~Expecting()
        {
            if (port)
                port->expectInput(0);
        }
    } expecting{port};
    QMetaObject::Connection arrivals;
    if (port) {
        port->expectInput(count);
        // Staying here while a reply trickles in saves a round through the
        // caller for every wake-up.
        arrivals = QObject::connect(port, &Port::inputArrived, [&arrived, port, count] {
            try {
                if (port->InputCount() < count)
                    return;
            } catch (const PortError &) {
            }
            arrived = true;
        });
    }
    const int alarm = alarms_.startTimer(int(qMin<quint32>(ms, quint32(std::numeric_limits<int>::max()))),
                                         Qt::PreciseTimer);
    const auto rang = [this, alarm] {
        return std::find(alarms_.fired.begin(), alarms_.fired.end(), alarm) != alarms_.fired.end();
    };
    while (!arrived && !rang())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (rang())
        std::erase(alarms_.fired, alarm);
    else
        alarms_.killTimer(alarm);
    QObject::disconnect(arrivals);
    pumped_ = ticks();
}

bool EventPump::waitOutLine(quint32 &ms, Port *port, int count)
{
    // The missing bytes cannot all be there before the line has carried
    // them. Until then the pump sleeps plainly: woken through the event loop
    // instead, the wait costs a round of it, and watched meanwhile, a reply
    // coming in at the line's pace wakes the process once a byte.
    quint32 quiet = 0;
    try {
        quiet = qMin(ms, port->lineTimeMs(count - port->InputCount()));
    } catch (const PortError &) {
        return true;
    }
    if (quiet == 0)
        return false;
    const quint32 start = ticks();
    sleepHoldingEvents(quiet);
    try {
        if (port->InputCount() >= count)
            return true;
    } catch (const PortError &) {
        return true;
    }
    const quint32 slept = ticks() - start;
    if (slept >= ms)
        return true;
    ms -= slept;
    return false;
}

} // namespace serial

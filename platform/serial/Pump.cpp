#include "serial/Pump.h"

#include "serial/Port.h"
#include "serial/PortError.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <algorithm>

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
}

} // namespace serial

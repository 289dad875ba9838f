#include "serial/Pump.h"

#include "serial/Port.h"
#include "serial/PortError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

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

void EventPump::wait(quint32 ms, Port *port, int count)
{
    if (ms == 0) {
        processEvents();
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (port) {
        // Staying in the loop while a reply trickles in byte by byte saves
        // a round through the caller for every byte.
        QObject::connect(port, &Port::inputArrived, &loop, [&loop, port, count] {
            try {
                if (port->InputCount() < count)
                    return;
            } catch (const PortError &) {
            }
            loop.quit();
        });
    }
    timer.start(int(qMin<quint32>(ms, quint32(std::numeric_limits<int>::max()))));
    loop.exec();
}

} // namespace serial

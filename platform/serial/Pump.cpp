#include "serial/Pump.h"

#include "serial/Port.h"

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

void EventPump::wait(quint32 ms, Port *port)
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
    if (port)
        QObject::connect(port, &Port::inputArrived, &loop, &QEventLoop::quit);
    timer.start(int(qMin<quint32>(ms, quint32(std::numeric_limits<int>::max()))));
    loop.exec();
}

} // namespace serial

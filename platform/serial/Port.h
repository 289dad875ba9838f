#pragma once

#include <QObject>
#include <QString>

namespace serial {

// What the instrument driver needs of a serial line. The real line is
// ComPort; tests put a scripted port behind the same calls.
class Port : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString portName() const = 0;
    virtual void setPortName(const QString &name) = 0;
    virtual qint32 BaudRate() const = 0;
    virtual void setBaudRate(qint32 baud) = 0;

    // Throws PortError when the port cannot be opened; an open port stays open.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool isOpen() const = 0;

    // The next three throw PortError once the line has failed (device gone).
    virtual void TransmitChar(quint8 byte) = 0;
    virtual int InputCount() = 0;
    virtual int Read(char *buffer, int count) = 0;
    virtual void ClearBuffer(bool input, bool output) = 0;

    // Someone waits for `count` bytes in all (0: nobody waits any more).
    // A line may then hold inputArrived back until that many are queued, so
    // that a reply coming in at the line's pace wakes the waiter once rather
    // than once a byte; a line that fails meanwhile still signals.
    virtual void expectInput(int count) { Q_UNUSED(count) }
    // The least time, in milliseconds, before `count` more bytes can all
    // have crossed the line; 0 when the line cannot tell.
    virtual quint32 lineTimeMs(int count) const
    {
        Q_UNUSED(count)
        return 0;
    }

signals:
    // Bytes arrived or the line failed: whoever waits on the port looks again.
    void inputArrived();
};

} // namespace serial

#pragma once

#include "serial/Port.h"
#include "serial/PortError.h"

#include <QSerialPort>

namespace serial {

// The instrument's line on a real device or a pseudo-terminal: 9600 8N1, no
// flow control, DTR and RTS held inactive, reads returning at once.
class ComPort final : public Port {
    Q_OBJECT
public:
    explicit ComPort(QObject *parent = nullptr);
    ~ComPort() override;

    QString portName() const override { return name_; }
    void setPortName(const QString &name) override { name_ = name; }
    qint32 BaudRate() const override { return baud_; }
    void setBaudRate(qint32 baud) override;

    void Open() override;
    void Close() override;
    bool isOpen() const override { return port_.isOpen(); }

    void TransmitChar(quint8 byte) override;
    int InputCount() override;
    int Read(char *buffer, int count) override;
    void ClearBuffer(bool input, bool output) override;
    void expectInput(int count) override;
    quint32 lineTimeMs(int count) const override;

    // A name without a slash names a device in /dev; anything else is a path.
    static QString systemLocation(const QString &name);

private:
    void onError(QSerialPort::SerialPortError error);
    void setWakeCount(int count);
    // Bytes in the driver's queue, not yet in the port's buffer; a line that
    // refuses to say has failed.
    int queuedCount();
    void throwIfFailed() const;
    PortError openError(const QString &device) const;

    QSerialPort port_;
    QString name_;
    qint32 baud_ = 9600;
    QString failure_;
    int wakeCount_ = -1; // the line's VMIN as last set; -1 when not known
};

} // namespace serial

#include "serial/ComPort.h"
#include "serial/PortError.h"
#include "serial/PortList.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif

namespace serial {

ComPort::ComPort(QObject *parent) : Port(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, &ComPort::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &ComPort::onError);
}

ComPort::~ComPort()
{
    Close();
}

QString ComPort::systemLocation(const QString &name)
{
    if (name.contains(QLatin1Char('/')))
        return name;
    // A running simulator is listed under the name of its announcement link,
    // which a real device of the same name overrides.
    const QString device = QStringLiteral("/dev/") + name;
    const QString announced = announcedPortsDir() + QLatin1Char('/') + name;
    if (!QFileInfo::exists(device) && QFileInfo(announced).isSymLink())
        return announced;
    return device;
}

void ComPort::setBaudRate(qint32 baud)
{
    baud_ = baud;
    if (port_.isOpen())
        port_.setBaudRate(baud);
}

void ComPort::Open()
{
    if (port_.isOpen())
        return;
    failure_.clear();
    if (name_.isEmpty())
        throw PortError(QStringLiteral("no port name"));
    port_.setPortName(systemLocation(name_));
    port_.setBaudRate(baud_);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite))
        throw PortError(port_.errorString());
    // A pseudo-terminal has no modem lines: the ioctls fail there, which
    // must not count against the line.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    failure_.clear();
}

void ComPort::Close()
{
    if (port_.isOpen())
        port_.close();
    failure_.clear();
}

void ComPort::onError(QSerialPort::SerialPortError error)
{
    if (!port_.isOpen())
        return;
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        if (failure_.isEmpty())
            failure_ = port_.errorString();
        emit inputArrived();
        break;
    default:
        break;
    }
}

void ComPort::onReadyRead()
{
    inReadyRead_ = true;
    emit inputArrived();
    inReadyRead_ = false;
}

void ComPort::throwIfFailed() const
{
    if (!port_.isOpen())
        throw PortError(QStringLiteral("port not open"));
    if (!failure_.isEmpty())
        throw PortError(failure_);
}

void ComPort::TransmitChar(quint8 byte)
{
    throwIfFailed();
    const char c = char(byte);
    if (port_.write(&c, 1) != 1)
        throw PortError(port_.errorString());
    port_.flush();
    throwIfFailed();
}

int ComPort::InputCount()
{
    throwIfFailed();
#ifdef Q_OS_UNIX
    // Bytes still in the driver's queue count too, so the count never lags
    // behind the line while no event has been delivered yet.
    // Inside the port's own read notification the queue was just drained.
    int pending = 0;
    if (!inReadyRead_ && ::ioctl(port_.handle(), FIONREAD, &pending) == 0 && pending > 0)
        port_.waitForReadyRead(0);
    throwIfFailed();
#endif
    return int(port_.bytesAvailable());
}

int ComPort::Read(char *buffer, int count)
{
    throwIfFailed();
    const qint64 got = port_.read(buffer, count);
    return got < 0 ? 0 : int(got);
}

void ComPort::ClearBuffer(bool input, bool output)
{
    if (!port_.isOpen())
        return;
    if (input && output)
        port_.clear(QSerialPort::AllDirections);
    else if (input)
        port_.clear(QSerialPort::Input);
    else if (output)
        port_.clear(QSerialPort::Output);
}

} // namespace serial

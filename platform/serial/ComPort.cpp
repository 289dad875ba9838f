#include "serial/ComPort.h"
#include "serial/PortError.h"
#include "serial/PortList.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace serial {

namespace {

#ifdef Q_OS_UNIX
// The group that may use the device when the user is outside it: the usual
// cause of a refused serial port (dialout on Debian). Empty when the
// device's group could not help or the user is in it already.
QString groupOutsideOf(const QString &device)
{
    struct stat info {};
    if (::stat(QFile::encodeName(device).constData(), &info) != 0)
        return {};
    if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    if (::getegid() == info.st_gid)
        return {};
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(qMax(count, 0)));
    if (count > 0 && ::getgroups(count, groups.data()) == count
        && std::find(groups.begin(), groups.end(), info.st_gid) != groups.end())
        return {};
    const struct group *entry = ::getgrgid(info.st_gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(info.st_gid);
}

bool isCharacterDevice(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool mayReadAndWrite(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}
#else
QString groupOutsideOf(const QString &) { return {}; }
bool isCharacterDevice(const QString &) { return true; }
bool mayReadAndWrite(const QString &) { return true; }
#endif

} // namespace

ComPort::ComPort(QObject *parent) : Port(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, &Port::inputArrived);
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
        throw PortError(PortError::Kind::NoName, QString(), QStringLiteral("no port name"));
    const QString device = systemLocation(name_);
    // Told apart before opening: a serial component reports a missing or
    // unsuitable file in words only.
    if (!QFileInfo::exists(device))
        throw PortError(PortError::Kind::Missing, device, QStringLiteral("no such device"));
    if (!isCharacterDevice(device))
        throw PortError(PortError::Kind::NotSerial, device, QStringLiteral("not a character device"));
    port_.setPortName(device);
    port_.setBaudRate(baud_);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite))
        throw openError(device);
    // A pseudo-terminal has no modem lines: the ioctls fail there, which
    // must not count against the line.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    failure_.clear();
    wakeCount_ = -1;
}

PortError ComPort::openError(const QString &device) const
{
    const QString detail = port_.errorString();
    switch (port_.error()) {
    case QSerialPort::DeviceNotFoundError:
        return PortError(PortError::Kind::Missing, device, detail);
    case QSerialPort::PermissionError:
        // The same error stands for a refused file and for a device that
        // another program holds exclusively.
        if (!mayReadAndWrite(device))
            return PortError(PortError::Kind::NotPermitted, device, detail, groupOutsideOf(device));
        return PortError(PortError::Kind::Busy, device, detail);
    case QSerialPort::UnsupportedOperationError:
        return PortError(PortError::Kind::NotSerial, device, detail);
    default:
        return PortError(PortError::Kind::Failed, device, detail);
    }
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

void ComPort::throwIfFailed() const
{
    if (!port_.isOpen())
        throw PortError(PortError::Kind::Gone, systemLocation(name_), QStringLiteral("port not open"));
    if (!failure_.isEmpty())
        throw PortError(PortError::Kind::Gone, systemLocation(name_), failure_);
}

void ComPort::TransmitChar(quint8 byte)
{
    throwIfFailed();
    const char c = char(byte);
#ifdef Q_OS_UNIX
    // Straight to the driver while nothing waits in the component's own
    // buffer: through the buffer, every byte switches the component's write
    // notifier on and off again, each a round through the event loop.
    if (port_.bytesToWrite() == 0) {
        const ssize_t written = ::write(port_.handle(), &c, 1);
        if (written == 1)
            return;
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            throw PortError(PortError::Kind::Gone, systemLocation(name_), qt_error_string(errno));
    }
#endif
    if (port_.write(&c, 1) != 1)
        throw PortError(PortError::Kind::Gone, systemLocation(name_), port_.errorString());
    port_.flush();
    throwIfFailed();
}

int ComPort::InputCount()
{
    throwIfFailed();
    // Bytes still in the driver's queue count too, so the count never lags
    // behind the line while no event has been handled yet.
    const int queued = queuedCount();
    throwIfFailed();
    return int(port_.bytesAvailable()) + queued;
}

int ComPort::Read(char *buffer, int count)
{
    throwIfFailed();
    int got = 0;
    if (port_.bytesAvailable() > 0) {
        const qint64 taken = port_.read(buffer, count);
        got = taken < 0 ? 0 : int(taken);
    }
#ifdef Q_OS_UNIX
    // The rest straight from the driver, where bytes wait until the event
    // loop runs.
    if (got < count) {
        const ssize_t taken = ::read(port_.handle(), buffer + got, size_t(count - got));
        if (taken > 0)
            got += int(taken);
        else if (taken < 0 && errno != EAGAIN && errno != EINTR && failure_.isEmpty())
            failure_ = qt_error_string(errno);
    }
#endif
    if (got == 0)
        throwIfFailed();
    return got;
}

void ComPort::expectInput(int count)
{
    if (port_.isOpen() && count > 0)
        setWakeCount(count - int(port_.bytesAvailable()));
}

quint32 ComPort::lineTimeMs(int count) const
{
    if (count <= 0)
        return 0;
    // A start bit, eight data bits and a stop bit each, after the byte that
    // may still be leaving. Rounded up: waking a moment early costs a second
    // wake-up.
    const qint64 bitRate = qMax(baud_, 1);
    return quint32(qMin<qint64>(((qint64(count) + 1) * 10 * 1000 + bitRate - 1) / bitRate, 60000));
}

int ComPort::queuedCount()
{
    int pending = 0;
#ifdef Q_OS_UNIX
    // A line hung up (a device unplugged, a simulator gone) refuses this.
    if (::ioctl(port_.handle(), FIONREAD, &pending) != 0) {
        if (failure_.isEmpty())
            failure_ = qt_error_string(errno);
        pending = 0;
    }
#endif
    return pending;
}

void ComPort::setWakeCount(int count)
{
#ifdef Q_OS_UNIX
    // With VTIME at 0 the terminal driver calls the line readable only once
    // VMIN bytes are queued, while reads stay non-blocking whatever VMIN
    // says and InputCount() asks the driver's queue itself. So the serial
    // component's watch of the line stays on throughout, yet wakes the
    // waiter once a reply is whole rather than once a byte. The count is
    // kept between waits: downloading, every reply has the same length.
    const int least = std::clamp(count, 0, 255);
    if (least == wakeCount_)
        return;
    termios settings {};
    if (::tcgetattr(port_.handle(), &settings) != 0)
        return;
    settings.c_cc[VMIN] = cc_t(least);
    if (::tcsetattr(port_.handle(), TCSANOW, &settings) == 0)
        wakeCount_ = least;
#else
    Q_UNUSED(count)
#endif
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

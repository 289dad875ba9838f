#include "serial/ComPort.h"
#include "serial/PortError.h"
#include "serial/PortList.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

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
    connect(&port_, &QSerialPort::readyRead, this, &ComPort::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &ComPort::onError);
    lineTime_.setSingleShot(true);
    lineTime_.setTimerType(Qt::PreciseTimer);
    connect(&lineTime_, &QTimer::timeout, this, [this] {
        // The wake count is a size of the driver's queue, which holds what
        // has come since: a reply already whole there needs none.
        const int missing = expected_ - int(port_.bytesAvailable());
        watchLine(queuedCount() >= missing ? 0 : missing);
    });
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
    lineTime_.stop();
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

void ComPort::expectInput(int count)
{
    if (!port_.isOpen())
        return;
    lineTime_.stop();
    expected_ = count;
    const int missing = count > 0 ? count - int(port_.bytesAvailable()) : 0;
    // The missing bytes cannot all be there before the line has carried
    // them (a start bit, eight data bits and a stop bit each), nor before
    // the request's last byte, just written, has left: until then the port
    // is not watched at all, so that a reply coming in at the line's pace
    // costs no wake-up per byte. Rounded up, as waking a moment early costs
    // a second wake-up. A line that fails meanwhile is noticed when the
    // time is up.
    const qint64 bitRate = qMax(baud_, 1);
    const qint64 lineMs = missing > 0 ? ((qint64(missing) + 1) * 10 * 1000 + bitRate - 1) / bitRate : 0;
    if (lineMs > 1) {
        setReadNotifications(false);
        lineTime_.start(int(qMin<qint64>(lineMs, 60000)));
    } else {
        watchLine(missing);
    }
}

void ComPort::watchLine(int missing)
{
    setWakeCount(missing);
    setReadNotifications(true);
}

int ComPort::queuedCount() const
{
    int pending = 0;
#ifdef Q_OS_UNIX
    if (::ioctl(port_.handle(), FIONREAD, &pending) != 0)
        pending = 0;
#endif
    return pending;
}

void ComPort::setReadNotifications(bool enabled)
{
    // The serial component watches its line with a socket notifier of its
    // own; switched off, the line's bytes wait in the driver's queue.
    const auto notifiers = port_.findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly);
    for (QSocketNotifier *notifier : notifiers) {
        if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled() != enabled)
            notifier->setEnabled(enabled);
    }
}

void ComPort::setWakeCount(int count)
{
#ifdef Q_OS_UNIX
    // With VTIME at 0 the terminal driver calls the line readable only once
    // VMIN bytes are queued, while reads stay non-blocking whatever VMIN
    // says. Outside a wait VMIN goes back to 0, or the readiness test in
    // InputCount() would miss a short reply.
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

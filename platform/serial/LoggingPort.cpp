/*
 * Wraps another port and passes every call through to it while recording the traffic in a transfer
 * log. Bytes sent are collected in sending_ and written as one TX line when the driver next asks
 * for input, reads, clears, closes or destroys the wrapper. Each read that gets bytes adds one RX
 * line. Open first records the port name and speed, and records a failed open as a note before the
 * error goes on to the caller.
 */
#include "serial/LoggingPort.h"

#include "serial/PortError.h"
#include "serial/TransferLog.h"

namespace serial {

LoggingPort::LoggingPort(Port &line, TransferLog &log, QObject *parent)
    : Port(parent), line_(line), log_(log)
{
    // Passes the wrapped line's signal on, so a waiter connected to the wrapper wakes as well.
    connect(&line_, &Port::inputArrived, this, &Port::inputArrived);
}

LoggingPort::~LoggingPort()
{
    flushSent();
}

void LoggingPort::Open()
{
    log_.port(line_.portName(), line_.BaudRate());
    try {
        line_.Open();
    } catch (const PortError &e) {
        log_.note(QStringLiteral("open failed: ") + QString::fromStdString(e.what()));
        throw;
    }
}

void LoggingPort::Close()
{
    flushSent();
    line_.Close();
}

void LoggingPort::TransmitChar(quint8 byte)
{
    sending_.append(char(byte));
    line_.TransmitChar(byte);
}

int LoggingPort::InputCount()
{
    // Flushing first puts a request's TX line before its reply's RX line, which readTransferLog
    // needs in order to pair them.
    flushSent();
    return line_.InputCount();
}

int LoggingPort::Read(char *buffer, int count)
{
    flushSent();
    const int got = line_.Read(buffer, count);
    if (got > 0)
        log_.received(QByteArray(buffer, got));
    return got;
}

void LoggingPort::ClearBuffer(bool input, bool output)
{
    flushSent();
    log_.purged();
    line_.ClearBuffer(input, output);
}

void LoggingPort::flushSent()
{
    if (sending_.isEmpty())
        return;
    log_.sent(sending_);
    sending_.clear();
}

} // namespace serial

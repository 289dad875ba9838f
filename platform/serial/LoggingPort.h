#pragma once

#include "serial/Port.h"

#include <QByteArray>

namespace serial {

class TransferLog;

// Puts everything that passes through a port into a transfer log. The bytes
// of one request go out one at a time; they are written as one frame when the
// driver turns to reading.
class LoggingPort final : public Port {
    Q_OBJECT
public:
    LoggingPort(Port &line, TransferLog &log, QObject *parent = nullptr);
    ~LoggingPort() override;

    QString portName() const override { return line_.portName(); }
    void setPortName(const QString &name) override { line_.setPortName(name); }
    qint32 BaudRate() const override { return line_.BaudRate(); }
    void setBaudRate(qint32 baud) override { line_.setBaudRate(baud); }

    void Open() override;
    void Close() override;
    bool isOpen() const override { return line_.isOpen(); }

    void TransmitChar(quint8 byte) override;
    int InputCount() override;
    int Read(char *buffer, int count) override;
    void ClearBuffer(bool input, bool output) override;
    void expectInput(int count) override { line_.expectInput(count); }
    quint32 lineTimeMs(int count) const override { return line_.lineTimeMs(count); }

private:
    void flushSent();

    Port &line_;
    TransferLog &log_;
    QByteArray sending_;
};

} // namespace serial

#pragma once

#include "instrument/Frames.h"
#include "instrument/LinkFailure.h"
#include "instrument/OstrelRecord.h"
#include "instrument/Progress.h"

#include <QList>
#include <QString>
#include <memory>

namespace serial {
class Port;
class Pump;
}

// The driver of one connection to the instrument: opens the line, reads the
// instrument number and the record ring, downloads tests into Records.
// Every operation answers with a boolean and leaves the reason for a false
// in Failure; it never shows a message.
class Ostrel {
public:
    // Waits with the given pump (an event pump of its own when none is
    // given); the result text's point becomes decimalSeparator.
    explicit Ostrel(serial::Pump *pump = nullptr, QString decimalSeparator = QString());
    ~Ostrel();
    Ostrel(const Ostrel &) = delete;
    Ostrel &operator=(const Ostrel &) = delete;

    bool Connect(serial::Port *port);
    bool ReadIdentity();
    bool ReadPointers();
    bool ReadRecords(quint32 count, instrument::RecordCounter *counter, instrument::ProgressPosition *progress);
    bool Disconnect();

    // The exchanges the operations above are made of.
    void Delay(quint32 ms);
    bool WaitForInput(quint8 count, bool purge, quint32 timeout);
    void SendBytes(const quint8 *data, quint8 count);
    bool ReadByte(quint16 address, quint8 &value);
    bool SendWriteCommand(quint8 first, quint8 second);
    // The pause after the request's last byte runs in ReadRecord's wait.
    void RequestRecord(quint16 index);
    bool ReadRecord(quint16 index);
    void DecodeRecord(const quint8 *reply);

    static void SetChecksum(quint8 *frame, quint8 length);
    static bool IsChecksumValid(const quint8 *reply, quint8 length);
    static qint32 ParseDecimal(const char *field, quint8 length);

    serial::Port *ComPort = nullptr;
    QList<OstrelRecord> Records;
    quint32 Available = 0;
    QString SerialNumber;
    QString IdentityWord;
    bool Running = false;
    quint32 Capacity = 0;
    quint32 StartIndex = 0;
    quint32 EndIndex = 0;
    QString DecimalSeparator;
    instrument::LinkFailure Failure;

private:
    void sendRequest(const instrument::Frame &frame);
    bool awaitReply(quint8 length);
    bool valueExchange(quint8 command, quint8 first, quint8 second, quint8 *reply, quint8 &value);
    bool readWord(quint16 highAddress, quint16 lowAddress, quint32 &word);
    bool connectSequence();
    bool cancelled();
    bool readRecordRange(quint32 count, instrument::RecordCounter *counter, instrument::ProgressPosition *progress);

    std::unique_ptr<serial::Pump> ownPump_;
    serial::Pump *pump_;
    quint32 requestSent_ = 0;
};

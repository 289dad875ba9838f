/*
 * Runs the driver's operations over a port: Connect opens it and wakes the instrument,
 * ReadIdentity builds the serial number and identity word, ReadPointers reads the record ring, and
 * ReadRecords downloads its newest records into Records. Each of these four clears Failure first
 * and turns a serial::PortError into a Port failure and a false return.
 */
#include "instrument/Ostrel.h"

#include "instrument/Frames.h"
#include "instrument/RecordDecoding.h"
#include "serial/Port.h"
#include "serial/PortError.h"
#include "serial/Pump.h"

#include <array>

namespace {

constexpr quint32 BaudRate = 9600;
// Register addresses for Command::Read; each 16-bit ring value spans a high and a low address.
constexpr quint16 OpeningReadAddress = 1;
constexpr quint16 SerialNumberAddresses[] = {2, 3, 4};
constexpr quint16 CapacityHigh = 204, CapacityLow = 205;
constexpr quint16 StartHigh = 128, StartLow = 129;
constexpr quint16 EndHigh = 170, EndLow = 171;

} // namespace

// Without a pump the driver owns an event pump, which is created before pump_ is set from it.
Ostrel::Ostrel(serial::Pump *pump, QString decimalSeparator)
    : DecimalSeparator(decimalSeparator.isNull() ? instrument::systemDecimalSeparator() : decimalSeparator)
    , ownPump_(pump ? nullptr : std::make_unique<serial::EventPump>())
    , pump_(pump ? pump : ownPump_.get())
{
}

Ostrel::~Ostrel() = default;

bool Ostrel::Connect(serial::Port *port)
{
    ComPort = port;
    Failure = {};
    try {
        ComPort->setBaudRate(BaudRate);
        ComPort->Open();
    } catch (const serial::PortError &error) {
        // ComPort returns to null so a later Disconnect does not close a port that never opened.
        Failure = instrument::LinkFailure::of(error);
        ComPort = nullptr;
        return false;
    }
    Records.clear();
    bool answered = false;
    try {
        answered = connectSequence();
    } catch (const serial::PortError &error) {
        Failure = instrument::LinkFailure::of(error);
        answered = false;
    }
    if (!answered) {
        // Nothing of a failed connection stays behind: the caller never
        // disconnects after it.
        ComPort->Close();
        ComPort = nullptr;
        Records.clear();
    }
    return answered;
}

bool Ostrel::connectSequence()
{
    // Only the answer to the last read matters; its value is discarded.
    SendWriteCommand(255, 255);
    Delay(100);
    SendWriteCommand(255, 10);
    quint8 ignored = 0;
    return ReadByte(OpeningReadAddress, ignored);
}

bool Ostrel::ReadIdentity()
{
    SerialNumber.clear();
    Failure = {};
    try {
        quint32 number = 0;
        int shift = 0;
        // Bytes come least significant first: 0x10, 0x27, 0x00 give 10000, so SerialNumber reads
        // "10000-A391".
        for (const quint16 address : SerialNumberAddresses) {
            quint8 byte = 0;
            if (!ReadByte(address, byte))
                return false;
            number |= quint32(byte) << shift;
            shift += 8;
        }
        SerialNumber = QString::number(number) + QStringLiteral("-A391");

        // One reply buffer serves both identity exchanges.
        std::array<quint8, instrument::ValueReplyLength> reply{};
        quint8 high = 0;
        quint8 low = 0;
        if (!valueExchange(quint8(instrument::Command::Identity), 0, 0, reply.data(), high))
            return false;
        // Argument 0 yields the high byte and 1 the low one: high 1 and low 44 give "300".
        if (!valueExchange(quint8(instrument::Command::Identity), 1, 0, reply.data(), low))
            return false;
        IdentityWord = QString::number(256u * high + low);
        return true;
    } catch (const serial::PortError &error) {
        Failure = instrument::LinkFailure::of(error);
        return false;
    }
}

bool Ostrel::readWord(quint16 highAddress, quint16 lowAddress, quint32 &word)
{
    quint8 low = 0;
    quint8 high = 0;
    if (!ReadByte(lowAddress, low) || !ReadByte(highAddress, high))
        return false;
    word = low + 256u * high;
    return true;
}

bool Ostrel::ReadPointers()
{
    Capacity = 0;
    StartIndex = 0;
    EndIndex = 0;
    Failure = {};
    try {
        // Stops at the first failed read; the values not yet read stay 0.
        if (!readWord(CapacityHigh, CapacityLow, Capacity) || !readWord(StartHigh, StartLow, StartIndex)
            || !readWord(EndHigh, EndLow, EndIndex))
            return false;
    } catch (const serial::PortError &error) {
        Failure = instrument::LinkFailure::of(error);
        return false;
    }
    // A ring without slots cannot hold the records it claims to hold.
    if (Capacity == 0 && StartIndex != EndIndex) {
        Failure = instrument::LinkFailure::of(instrument::LinkFailure::Kind::BadRing);
        return false;
    }
    // A wrapped ring moves EndIndex one lap on so indexes keep rising, and it counts as full:
    // capacity 100, start 90, end 10 give EndIndex 110 and Available 100.
    if (EndIndex < StartIndex) {
        EndIndex += Capacity;
        Available = Capacity;
    } else {
        Available = EndIndex - StartIndex;
    }
    return true;
}

bool Ostrel::ReadRecords(quint32 count, instrument::RecordCounter *counter, instrument::ProgressPosition *progress)
{
    Failure = {};
    try {
        return readRecordRange(count, counter, progress);
    } catch (const serial::PortError &error) {
        Failure = instrument::LinkFailure::of(error);
        Running = false;
        return false;
    }
}

bool Ostrel::readRecordRange(quint32 count, instrument::RecordCounter *counter, instrument::ProgressPosition *progress)
{
    // More than Available starts at StartIndex; otherwise the newest count records end at
    // EndIndex: EndIndex 110 and count 5 read indexes 105 to 109.
    const quint32 first = count > Available ? StartIndex : EndIndex - count;
    const quint32 last = EndIndex;
    Running = true;
    for (quint32 i = first; i < last; ++i) {
        const quint32 k = i - first + 1;
        if (counter)
            counter->setText(QString::number(k));
        if (progress)
            progress->setPosition(int(k));
        // Index 105 in a 100-slot ring requests slot 5; after a successful ReadPointers a zero
        // capacity means an empty range, so this never divides by zero.
        if (!ReadRecord(quint16(i % Capacity)))
            return false;
        if (!Running)
            return cancelled();
        pump_->processEvents();
        // Events may clear Running; a cancel that arrives after the last record has been read
        // still reports success.
        if (!Running && i + 1 < last)
            return cancelled();
    }
    Running = false;
    return true;
}

bool Ostrel::cancelled()
{
    Failure = instrument::LinkFailure::of(instrument::LinkFailure::Kind::Cancelled);
    return false;
}

bool Ostrel::Disconnect()
{
    if (ComPort)
        ComPort->Close();
    Records.clear();
    return true;
}

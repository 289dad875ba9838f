#include "instrument/Ostrel.h"

#include "instrument/Frames.h"
#include "serial/Port.h"
#include "serial/Pump.h"

#include <array>

using instrument::Command;

namespace {
constexpr quint32 ReplyTimeoutMs = 1000;
}

void Ostrel::Delay(quint32 ms)
{
    const quint32 start = pump_->ticks();
    for (;;) {
        const quint32 elapsed = pump_->ticks() - start;
        if (elapsed >= ms)
            return;
        pump_->wait(ms - elapsed, nullptr, 0);
    }
}

bool Ostrel::WaitForInput(quint8 count, bool purge, quint32 timeout)
{
    const quint32 start = pump_->ticks();
    int n = ComPort->InputCount();
    while (n < count) {
        const quint32 elapsed = pump_->ticks() - start;
        if (elapsed >= timeout)
            break;
        pump_->wait(timeout - elapsed, ComPort, count);
        n = ComPort->InputCount();
    }
    if (n == count)
        return true;
    if (purge)
        ComPort->ClearBuffer(true, false);
    Failure = instrument::LinkFailure::of(n == 0 ? instrument::LinkFailure::Kind::NoAnswer
                                                 : instrument::LinkFailure::Kind::Length);
    // More bytes than the reply holds mean the line is out of step: what is
    // left would be read as a reply that never came, so the exchange fails.
    return false;
}

void Ostrel::SendBytes(const quint8 *data, quint8 count)
{
    for (quint8 i = 0; i < count; ++i) {
        ComPort->TransmitChar(data[i]);
        Delay(1);
    }
}

// A request's last byte is followed by its pause inside the wait for the
// reply, which lasts longer anyway: one wake-up less for every test
// downloaded. The line sees the same timing, and the reply keeps its full
// time-out counted from the end of that pause.
void Ostrel::sendRequest(const instrument::Frame &frame)
{
    SendBytes(frame.data(), instrument::FrameLength - 1);
    ComPort->TransmitChar(frame[instrument::FrameLength - 1]);
    requestSent_ = pump_->ticks();
}

bool Ostrel::awaitReply(quint8 length)
{
    const bool replied = WaitForInput(length, true, ReplyTimeoutMs + 1);
    const quint32 paused = pump_->ticks() - requestSent_;
    if (paused < 1)
        Delay(1 - paused);
    return replied;
}

bool Ostrel::valueExchange(quint8 command, quint8 first, quint8 second, quint8 *reply, quint8 &value)
{
    sendRequest(instrument::buildFrame(Command(command), first, second));
    if (!awaitReply(instrument::ValueReplyLength))
        return false;
    ComPort->Read(reinterpret_cast<char *>(reply), instrument::ValueReplyLength);
    if (!IsChecksumValid(reply, instrument::ValueReplyLength)) {
        Failure = instrument::LinkFailure::of(instrument::LinkFailure::Kind::Checksum);
        return false;
    }
    value = reply[2];
    return true;
}

bool Ostrel::ReadByte(quint16 address, quint8 &value)
{
    std::array<quint8, instrument::ValueReplyLength> reply{};
    value = 0;
    if (valueExchange(quint8(Command::Read), quint8(address & 0xFF), quint8(address >> 8), reply.data(), value))
        return true;
    value = 0;
    return false;
}

bool Ostrel::SendWriteCommand(quint8 first, quint8 second)
{
    const instrument::Frame frame = instrument::buildFrame(Command::Write, first, second);
    SendBytes(frame.data(), instrument::FrameLength);
    return true;
}

void Ostrel::RequestRecord(quint16 index)
{
    sendRequest(instrument::buildFrame(Command::Record, quint8(index & 0xFF), quint8(index >> 8)));
}

bool Ostrel::ReadRecord(quint16 index)
{
    RequestRecord(index);
    if (!awaitReply(instrument::RecordReplyLength))
        return false;
    std::array<quint8, instrument::RecordReplyLength> reply{};
    ComPort->Read(reinterpret_cast<char *>(reply.data()), instrument::RecordReplyLength);
    DecodeRecord(reply.data());
    return true;
}

/*
 * Emulates the instrument's half of the serial protocol. feed buffers incoming bytes and cuts them
 * into five-byte frames: start byte, command letter, two-byte little-endian argument and checksum.
 * It answers each frame whose checksum holds. Answers come from the setup, through answer and its
 * helpers for memory reads, identity and stored-test slots, with per-command faults applied. When
 * replaying, they come instead from queues built out of a transfer log. pending_ carries an
 * incomplete frame between feed calls, and replies_ is used up as replayed answers are taken.
 */
#include "InstrumentModel.h"

namespace sim {

namespace {
constexpr char FrameStart = 0x40;
constexpr int FrameLength = 5;

// Sums every byte except the first and last, modulo 256. For a request frame that is the letter
// and both argument bytes. For a four-byte value reply it is only bytes 1 and 2, so the letter is
// not covered.
quint8 sumOfInnerBytes(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (int i = 1; i + 1 < bytes.size(); ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return sum;
}
} // namespace

InstrumentModel::InstrumentModel(InstrumentSetup setup) : setup_(std::move(setup))
{
    // The program's bytes are logged as they went out: commands that get no
    // answer (writes) share a line with the request after them.
    for (const serial::LoggedExchange &exchange : std::as_const(setup_.replay)) {
        const QByteArray &sent = exchange.request;
        // A request that is not made of whole frames is kept as one key, and only a frame of
        // exactly those bytes matches it. Otherwise each frame gets its own entry: a 10-byte
        // request holding a W frame and then an R frame queues an empty reply for the W frame and
        // the logged reply for the R frame.
        if (sent.size() % FrameLength != 0) {
            replies_[sent].append(exchange.reply);
            continue;
        }
        for (qsizetype at = 0; at < sent.size(); at += FrameLength) {
            const bool last = at + FrameLength == sent.size();
            replies_[sent.mid(at, FrameLength)].append(last ? exchange.reply : QByteArray());
        }
    }
}

std::optional<QByteArray> InstrumentModel::replayed(const QByteArray &frame)
{
    // operator[] adds an empty queue for a frame that was never logged, which then answers with
    // silence. Each call takes one queued answer, so repeats of a request get the logged answers
    // in turn. An empty entry, from a frame logged without an answer, is also silence.
    QList<QByteArray> &queue = replies_[frame];
    if (queue.isEmpty())
        return std::nullopt;
    const QByteArray reply = queue.takeFirst();
    if (reply.isEmpty())
        return std::nullopt;
    return reply;
}

int InstrumentModel::ringCount() const
{
    // An end below the start means the ring has wrapped and every slot is full. Start 10 with end
    // 4 gives capacity tests, the oldest at slot 4; start 10 with end 15 gives 5 tests, the oldest
    // at slot 10.
    if (setup_.endIndex < setup_.startIndex)
        return setup_.capacity;
    return setup_.endIndex - setup_.startIndex;
}

int InstrumentModel::oldestSlot() const
{
    return setup_.endIndex < setup_.startIndex ? setup_.endIndex : setup_.startIndex;
}

QString InstrumentModel::commandName(const QByteArray &frame)
{
    const char letter = frame[1];
    // R and X are named by their 16-bit argument, so 40 58 07 00 becomes X7; V is named by the low
    // byte only. These names are the keys of setup_.faults.
    const int argument = quint8(frame[2]) + 256 * quint8(frame[3]);
    switch (letter) {
    case 'R':
    case 'X':
        return QLatin1Char(letter) + QString::number(argument);
    case 'V':
        return QStringLiteral("V") + QString::number(quint8(frame[2]));
    default:
        return QString(QLatin1Char(letter));
    }
}

QList<InstrumentModel::Received> InstrumentModel::feed(const QByteArray &bytes)
{
    pending_.append(bytes);
    QList<Received> received;
    while (!pending_.isEmpty()) {
        if (pending_[0] != FrameStart) {
            // Out of step: drop everything up to the next start byte.
            qsizetype next = pending_.indexOf(FrameStart);
            if (next < 0)
                next = pending_.size();
            received.append({pending_.left(next), false, false, std::nullopt, false});
            pending_.remove(0, next);
            continue;
        }
        if (pending_.size() < FrameLength)
            break;
        Received item;
        item.frame = pending_.left(FrameLength);
        pending_.remove(0, FrameLength);
        item.isFrame = true;
        // A frame with a wrong checksum is reported but never answered, and never counted as a
        // record request.
        item.checksumOk = quint8(item.frame[4]) == sumOfInnerBytes(item.frame);
        if (item.checksumOk) {
            item.reply = setup_.replaying ? replayed(item.frame) : answer(item.frame);
            item.asksForRecord = item.frame[1] == 'X';
        }
        received.append(item);
    }
    return received;
}

quint8 InstrumentModel::memoryByte(int address) const
{
    const quint32 serial = setup_.serialNumber;
    // Addresses not listed read 0. The serial number is given low byte first at addresses 2 to 4,
    // while the ring indices and capacity are high byte first: capacity 3000 (0x0BB8) reads 0x0B
    // at 204 and 0xB8 at 205.
    switch (address) {
    case 1: return 0x5A;
    case 2: return quint8(serial);
    case 3: return quint8(serial >> 8);
    case 4: return quint8(serial >> 16);
    case 128: return quint8(setup_.startIndex >> 8);
    case 129: return quint8(setup_.startIndex);
    case 170: return quint8(setup_.endIndex >> 8);
    case 171: return quint8(setup_.endIndex);
    case 204: return quint8(setup_.capacity >> 8);
    case 205: return quint8(setup_.capacity);
    default: return 0;
    }
}

QByteArray InstrumentModel::valueReply(const QByteArray &frame, quint8 value) const
{
    // Example: R205 arrives as 40 52 CD 00 1F. With capacity 3000 the reply is 52 CD B8 85, where
    // 85 is 0xCD + 0xB8 truncated to a byte.
    QByteArray reply(4, '\0');
    reply[0] = frame[1];
    reply[1] = frame[2];
    reply[2] = char(value);
    reply[3] = char(sumOfInnerBytes(reply));
    return reply;
}

QByteArray InstrumentModel::recordReply(int slot) const
{
    const int capacity = qMax<int>(setup_.capacity, 1);
    // position is the slot's distance past the oldest slot, wrapped into 0 to capacity-1; the qMax
    // keeps a zero capacity from dividing by zero. With start 10 and end 15, slot 12 gives
    // tests[2], and slot 20 gives position 10, past the ring, so it reads as erased.
    const int position = ((slot - oldestSlot()) % capacity + capacity) % capacity;
    if (slot >= setup_.capacity || position >= ringCount() || position >= setup_.tests.size())
        return QByteArray(26, char(0xFF)); // an erased slot
    QByteArray reply = encodeTestReply(setup_.tests[position]);
    // Offsets 12 and 4 hold the month and hour digits of the encoded record.
    if (setup_.invalidDateSlots.contains(slot))
        reply.replace(12, 2, "13");
    if (setup_.invalidTimeSlots.contains(slot))
        reply.replace(4, 2, "24");
    return reply;
}

std::optional<QByteArray> InstrumentModel::answer(const QByteArray &frame) const
{
    const QString name = commandName(frame);
    // Fault(-1) matches none of the three faults, so a command without an entry is answered
    // normally. NoReply is checked before any reply is built.
    const Fault fault = setup_.faults.value(name, Fault(-1));
    if (fault == Fault::NoReply)
        return std::nullopt;
    QByteArray reply;
    switch (frame[1]) {
    case 'R':
        reply = valueReply(frame, memoryByte(quint8(frame[2]) + 256 * quint8(frame[3])));
        break;
    case 'V':
        // Any nonzero argument byte answers with the low identity byte.
        reply = valueReply(frame, frame[2] == 0 ? setup_.identityHigh : setup_.identityLow);
        break;
    case 'X':
        reply = recordReply(quint8(frame[2]) + 256 * quint8(frame[3]));
        break;
    default:
        return std::nullopt; // W and unknown letters are taken without an answer
    }
    // The last byte is the checksum only in an R or V reply; in an X reply it is the record's
    // final byte.
    if (fault == Fault::BadChecksum)
        reply[reply.size() - 1] = char(reply[reply.size() - 1] + 1);
    if (fault == Fault::Overlong)
        reply.append(reply.left(4));
    return reply;
}

} // namespace sim

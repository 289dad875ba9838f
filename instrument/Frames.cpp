/*
 * Builds the 5-byte request frames and computes the checksum carried in a frame's or reply's last
 * byte.
 */
#include "instrument/Frames.h"

#include "instrument/Ostrel.h"

namespace instrument {

quint8 checksumOf(const quint8 *bytes, quint8 length)
{
    quint8 sum = 0;
    // Skips byte 0 and the checksum byte: a 5-byte frame sums bytes 1 to 3, modulo 256.
    for (quint8 i = 1; i + 1 < length; ++i)
        sum = quint8(sum + bytes[i]);
    return sum;
}

Frame buildFrame(Command command, quint8 first, quint8 second)
{
    Frame frame{FrameStart, quint8(command), 0x00, 0x00, 0x00};
    frame[2] = first;
    frame[3] = second;
    Ostrel::SetChecksum(frame.data(), FrameLength);
    return frame;
}

} // namespace instrument

void Ostrel::SetChecksum(quint8 *frame, quint8 length)
{
    // Shorter frames stay untouched.
    if (length >= 2)
        frame[length - 1] = instrument::checksumOf(frame, length);
}

bool Ostrel::IsChecksumValid(const quint8 *reply, quint8 length)
{
    return length >= 2 && reply[length - 1] == instrument::checksumOf(reply, length);
}

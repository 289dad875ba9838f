#pragma once

#include <QtGlobal>
#include <array>

namespace instrument {

// Command letters of the instrument's 5-byte frames.
enum class Command : quint8 { Read = 0x52, Write = 0x57, Record = 0x58, Identity = 0x56 };

inline constexpr quint8 FrameStart = 0x40;
inline constexpr quint8 FrameLength = 5;
inline constexpr quint8 ValueReplyLength = 4;
inline constexpr quint8 RecordReplyLength = 26;

using Frame = std::array<quint8, FrameLength>;

// The sum, modulo 256, of bytes 1 to length-2: the checksum frames carry in
// their last byte and value replies are checked against.
quint8 checksumOf(const quint8 *bytes, quint8 length);

// A frame from the command's template with its two argument bytes and checksum.
Frame buildFrame(Command command, quint8 first, quint8 second);

} // namespace instrument

/*
 * Reads the code page that a Jet 3 header records. jet3Charset deciphers the header bytes from
 * ScrambledFrom to just past CodePageOffset with a key-scheduled stream cipher. It then reads the
 * two-byte little-endian value there and, if it lies in 1250 to 1258, returns "CP" followed by the
 * number. A header shorter than CodePageOffset + 2 bytes, or any other value, gets CP1251.
 */
#include "JetCodePage.h"

#include <array>

namespace {

// The header from this offset on is stored scrambled with a fixed RC4 key.
constexpr int ScrambledFrom = 0x18;
constexpr int CodePageOffset = 0x3c;
constexpr std::array<unsigned char, 4> HeaderKey{0xc7, 0xda, 0x39, 0x6b};

QByteArray unscrambled(const QByteArray &scrambled)
{
    // Key schedule: the state starts as the identity permutation and is shuffled once, driven by
    // the repeating four-byte key.
    std::array<unsigned char, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<unsigned char>(i);
    unsigned j = 0;
    for (unsigned i = 0; i < 256; ++i) {
        j = (j + state[i] + HeaderKey[i % HeaderKey.size()]) & 0xff;
        std::swap(state[i], state[j]);
    }
    QByteArray plain(scrambled.size(), '\0');
    unsigned a = 0;
    unsigned b = 0;
    // Each byte is XORed with the next keystream byte, so the same routine both scrambles and
    // unscrambles.
    for (qsizetype k = 0; k < scrambled.size(); ++k) {
        a = (a + 1) & 0xff;
        b = (b + state[a]) & 0xff;
        std::swap(state[a], state[b]);
        plain[k] = static_cast<char>(static_cast<unsigned char>(scrambled.at(k)) ^ state[(state[a] + state[b]) & 0xff]);
    }
    return plain;
}

} // namespace

QByteArray jet3Charset(const QByteArray &head)
{
    if (head.size() >= CodePageOffset + 2) {
        // The slice starts at ScrambledFrom because the keystream starts there, which puts the
        // code page CodePageOffset - ScrambledFrom bytes into the result.
        const QByteArray plain = unscrambled(head.mid(ScrambledFrom, CodePageOffset + 2 - ScrambledFrom));
        const int at = CodePageOffset - ScrambledFrom;
        // The low byte comes first: bytes 0xE3 then 0x04 give 0x04E3, which is 1251.
        const int codePage = static_cast<unsigned char>(plain.at(at)) | static_cast<unsigned char>(plain.at(at + 1)) << 8;
        // Only the Windows code pages of Jet 3's time; anything else is noise.
        if (codePage >= 1250 && codePage <= 1258)
            return "CP" + QByteArray::number(codePage);
    }
    return "CP1251";
}

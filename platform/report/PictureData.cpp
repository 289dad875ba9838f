#include "report/PictureData.h"

#include <QBuffer>
#include <QImageReader>

namespace {

constexpr char BinaryValueMarker = 0x0A;
// A logo or a seal is far below this; a larger stream is not a picture
// worth holding in memory.
constexpr qsizetype MaxPictureBytes = 32 * 1024 * 1024;

std::optional<QByteArray> fromHex(QStringView hex)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    int high = -1;
    for (const QChar c : hex) {
        if (c.isSpace())
            continue;
        const char16_t u = c.unicode();
        const int digit = u >= '0' && u <= '9'   ? u - '0'
                          : u >= 'A' && u <= 'F' ? u - 'A' + 10
                          : u >= 'a' && u <= 'f' ? u - 'a' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            bytes.append(char(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return bytes;
}

quint32 littleEndian32(QByteArrayView bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
           | quint32(quint8(bytes[at + 3])) << 24;
}

// The image file inside a graphic's data: it starts right after the class
// name or format tag, or after a 4-byte size in front of it.
qsizetype imageStart(QByteArrayView data)
{
    static const QByteArrayView signatures[] = {"BM", "\xFF\xD8\xFF", "\x89PNG", "GIF8"};
    for (qsizetype at : {qsizetype(0), qsizetype(4)})
        for (const QByteArrayView signature : signatures)
            if (data.size() > at && data.sliced(at).startsWith(signature))
                return at;
    return -1;
}

QImage readImage(QByteArrayView file)
{
    QByteArray copy = file.toByteArray();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace

DecodedPicture decodePictureData(QStringView hex)
{
    if (hex.size() / 2 > MaxPictureBytes)
        return {{}, QStringLiteral("рисунок больше %1 МБ").arg(MaxPictureBytes / (1024 * 1024))};
    const std::optional<QByteArray> bytes = fromHex(hex);
    if (!bytes)
        return {{}, QStringLiteral("данные рисунка не в шестнадцатеричной записи")};
    QByteArrayView stream(*bytes);
    // The property's name, then the marker and the length of the value.
    if (stream.isEmpty() || stream.size() < 1 + quint8(stream[0]) + 1 + 4)
        return {{}, QStringLiteral("данные рисунка обрезаны")};
    qsizetype at = 1 + quint8(stream[0]);
    if (stream[at] != BinaryValueMarker)
        return {{}, QStringLiteral("данные рисунка не двоичное значение")};
    const quint32 length = littleEndian32(stream, at + 1);
    at += 5;
    QByteArrayView value = stream.sliced(at, std::min<qsizetype>(length, stream.size() - at));
    if (value.isEmpty())
        return {{}, QStringLiteral("рисунок пуст")};
    // The class name or format tag.
    const qsizetype tagLength = quint8(value[0]);
    if (1 + tagLength > value.size())
        return {{}, QStringLiteral("данные рисунка обрезаны")};
    const QString tag = QString::fromLatin1(value.sliced(1, tagLength));
    const QByteArrayView data = value.sliced(1 + tagLength);
    const qsizetype start = imageStart(data);
    const QImage image = readImage(start < 0 ? data : data.sliced(start));
    if (image.isNull())
        return {{}, QStringLiteral("рисунок %1 не читается").arg(tag)};
    return {image, {}};
}

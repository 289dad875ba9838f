#include "report/TemplateDecoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

QByteArray declaredEncoding(QByteArrayView content)
{
    if (!content.startsWith("<?xml"))
        return {};
    const qsizetype end = content.indexOf(QByteArrayView("?>"));
    if (end < 0)
        return {};
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(content.first(end)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

bool isUtf8Name(const QByteArray &name)
{
    return name.isEmpty() || name.compare("utf-8", Qt::CaseInsensitive) == 0
           || name.compare("utf8", Qt::CaseInsensitive) == 0;
}

// Appends one piece: as UTF-8 when it is valid UTF-8, otherwise as the
// code page.
void appendPiece(QString &out, QByteArrayView piece)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(piece);
    if (utf8.hasError()) {
        QStringDecoder cp1251("windows-1251");
        decoded = cp1251.decode(piece);
    }
    out += decoded;
}

// Splits the bytes into markup, quoted attribute values and text between
// elements, and decodes each value or text on its own. The split only needs
// to be right for well-formed files: the XML reader judges the rest.
QString decodeMixed(QByteArrayView content)
{
    QString out;
    out.reserve(content.size());
    qsizetype start = 0;
    bool inTag = false;
    char quote = 0;
    const auto flush = [&](qsizetype end) {
        appendPiece(out, content.sliced(start, end - start));
        start = end;
    };
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (quote) {
            if (c == quote) {
                flush(i);
                quote = 0;
            }
        } else if (inTag) {
            if (c == '"' || c == '\'') {
                flush(i + 1);
                quote = c;
            } else if (c == '>') {
                flush(i + 1);
                inTag = false;
            }
        } else if (c == '<') {
            flush(i);
            inTag = true;
        }
    }
    flush(content.size());
    return out;
}

} // namespace

QString decodeTemplate(const QByteArray &content)
{
    QByteArrayView bytes(content);
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(content);
    if (marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked);
        return decoder.decode(content);
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const QByteArray declared = declaredEncoding(bytes);
    if (!isUtf8Name(declared)) {
        QStringDecoder decoder(declared.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return decodeMixed(bytes);
}

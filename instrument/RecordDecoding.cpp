/*
 * Turns a 26-byte stored-test reply into an OstrelRecord: ASCII decimal fields are read at fixed
 * offsets, the date and time are validated, and the mode field picks the test text, result text
 * and result code. DecodeRecord appends only the replies that decode.
 */
#include "instrument/RecordDecoding.h"

#include "instrument/Frames.h"
#include "instrument/Ostrel.h"

#include <QLocale>
#include <array>
#include <limits>

namespace instrument {

namespace {

// Fields are two bytes wide except the four-byte number; the result text takes up to four bytes.
enum Offset { Number = 0, Hour = 4, Minute = 6, Second = 8, Day = 10, Month = 12, Year = 14,
              ResultText = 16, AttemptDigit = 18, Mode = 20 };

QString localisedResult(QString text, const QString &decimalSeparator)
{
    if (text == QLatin1String("2.00"))
        text = QStringLiteral(">2.00");
    // Only the first point is replaced: "0.35" with "," becomes "0,35".
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        text.replace(point, 1, decimalSeparator);
    return text;
}

} // namespace

qint32 parseDecimal(const char *field, quint8 length)
{
    if (length > 20)
        return -1;
    // The zeroed extra byte ends the scan even when every byte of the field is a digit.
    std::array<char, 21> text{};
    std::copy(field, field + length, text.begin());
    const char *p = text.data();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    qint64 value = 0;
    // The value is clamped to the qint32 maximum: "99999999999" gives 2147483647, and with a minus
    // sign -2147483647.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = qMin<qint64>(value * 10 + (*p - '0'), std::numeric_limits<qint32>::max());
    return qint32(negative ? -value : value);
}

std::optional<OstrelRecord> decodeRecord(QByteArrayView reply, const QString &decimalSeparator)
{
    std::array<char, RecordReplyLength> bytes{};
    // Missing bytes stay zero, which stops digit scanning, so absent fields read as 0.
    std::copy_n(reply.data(), qMin<qsizetype>(reply.size(), RecordReplyLength), bytes.begin());
    const auto field = [&bytes](int offset, quint8 width) { return parseDecimal(bytes.data() + offset, width); };

    // The fields travel as unsigned 16-bit values, so a negative one lands
    // far outside every valid range.
    const quint16 hour = quint16(field(Hour, 2));
    const quint16 minute = quint16(field(Minute, 2));
    const quint16 second = quint16(field(Second, 2));
    // A two-digit year counts from 2000: "24" gives 2024.
    const quint16 year = quint16(field(Year, 2) + 2000);
    const quint16 month = quint16(field(Month, 2));
    const quint16 day = quint16(field(Day, 2));
    // An all-zero reply has day and month 0 and is rejected.
    if (!QTime::isValid(hour, minute, second) || year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return std::nullopt;

    OstrelRecord record;
    record.SerialNo = field(Number, 4);
    record.Time = QTime(hour, minute, second);
    record.Date = QDate(year, month, day);

    const char *resultBytes = bytes.data() + ResultText;
    // The result text ends at the first zero byte within its four.
    const QString resultText = QString::fromLatin1(resultBytes, qstrnlen(resultBytes, 4));
    switch (field(Mode, 2)) {
    case 1:
        record.TestMode = QString();
        // Only the exact text "0.00" gets result code 0.
        record.ResultCode = resultText == QLatin1String("0.00") ? 0 : 1;
        record.AlcoholContent = localisedResult(resultText, decimalSeparator);
        break;
    case 2:
        record.TestMode = QStringLiteral("Автотест");
        record.AlcoholContent = QStringLiteral("---");
        record.ResultCode = 2;
        break;
    case 3:
        record.TestMode = QStringLiteral("Поверка");
        record.AlcoholContent = localisedResult(resultText, decimalSeparator);
        record.ResultCode = 3;
        break;
    case 51: {
        // The ASCII digit at offset 18 gives the attempts: '3' shows "[3]" with code 5, and '0' is
        // a refusal with code 4.
        const int attempts = int(qint8(bytes[AttemptDigit])) - '0';
        if (attempts == 0) {
            record.TestMode = QStringLiteral("Отказ");
            record.ResultCode = 4;
        } else {
            record.TestMode = QStringLiteral("Попыток выдоха: [%1]").arg(attempts);
            record.ResultCode = 5;
        }
        record.AlcoholContent = QStringLiteral("---");
        break;
    }
    case 52:
        record.TestMode = QStringLiteral("Нет результата");
        record.AlcoholContent = QStringLiteral("---");
        record.ResultCode = 6;
        break;
    // Any other mode gets code -1.
    default:
        record.TestMode = QStringLiteral("---");
        record.AlcoholContent = QStringLiteral("---");
        record.ResultCode = -1;
        break;
    }
    return record;
}

QString systemDecimalSeparator()
{
    return QLocale::system().decimalPoint();
}

} // namespace instrument

qint32 Ostrel::ParseDecimal(const char *field, quint8 length)
{
    return instrument::parseDecimal(field, length);
}

void Ostrel::DecodeRecord(const quint8 *reply)
{
    auto record = instrument::decodeRecord(
        QByteArrayView(reinterpret_cast<const char *>(reply), instrument::RecordReplyLength), DecimalSeparator);
    // Replies with an invalid date or time are dropped without a trace in Failure.
    if (record)
        Records.append(*record);
}

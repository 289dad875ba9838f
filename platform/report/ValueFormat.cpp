/*
 * Turns values read by expressions into printed text under a memo's display format. formatValue
 * chooses by the format's kind: date-times go to formatDateTime, numbers to formatNumber when the
 * format holds a '%' spec and to formatPattern for any other non-empty format. Anything that does
 * not fit falls back to a default text chosen by the value's own type. Date and number formats are
 * read character by character; month and day names come from the Russian locale, and the decimal
 * separator is always the one the caller supplies.
 */
#include "report/ValueFormat.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace valueformat {

namespace {

// Every row of a report formats its dates: no argument parsing, no copies.
QString padded(int value, int width)
{
    const QString digits = QString::number(value);
    // Shorter numbers are left-padded with zeros and longer ones are not cut: padded(7, 2) is
    // "07", padded(2024, 2) stays "2024".
    return digits.size() >= width ? digits : QString(width - digits.size(), QLatin1Char('0')) + digits;
}

bool startsWithToken(const QString &format, int at, const char *token)
{
    return QStringView(format).mid(at).startsWith(QLatin1String(token), Qt::CaseInsensitive);
}

// Length of a run of the same letter (case-insensitive) starting at `at`.
int runLength(const QString &format, int at)
{
    const QChar letter = format.at(at).toLower();
    int end = at;
    // For "ddMM" at 0 the run is 2, since 'M' is a different letter even ignoring case.
    while (end < format.size() && format.at(end).toLower() == letter)
        ++end;
    return end - at;
}

} // namespace

QString formatDateTime(const QDateTime &moment, const QString &format)
{
    // An invalid moment prints as nothing, whatever the format.
    if (!moment.isValid())
        return {};
    if (format.isEmpty())
        return moment.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    const QLocale russian(QLocale::Russian);
    // Once am/pm appears anywhere in the format, every h token uses the 12-hour clock.
    const bool twelveHour = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    const QDate date = moment.date();
    const QTime time = moment.time();
    QString out;
    bool afterHour = false;
    int i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        const QChar lower = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Text in single or double quotes is copied without its quotes; a quote with no
            // partner takes the rest of the format as literal.
            const int close = format.indexOf(c, i + 1);
            const int end = close < 0 ? format.size() : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Checked before the letter runs so the 'a' and 'm' of am/pm are not read as tokens; any
        // case matches and AM or PM is written in capitals.
        if (startsWithToken(format, i, "am/pm")) {
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        // Letters are consumed as a whole run and anything else one character at a time, so "yyyy"
        // is one token and "--" two.
        const int run = lower.isLetter() ? runLength(format, i) : 1;
        if (lower == QLatin1Char('y')) {
            // Runs of one or two give the year modulo 100, padded: 2005 gives "05"; three or more
            // give four digits.
            out += run <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
        } else if (lower == QLatin1Char('m')) {
            // A one- or two-letter m right after an h token is the minute: in "hh:mm" the ':' is
            // not a letter and does not reset afterHour, while in "hh dd mm" the d does, so mm is
            // the month. Three or more m are always month names.
            if (afterHour && run <= 2)
                out += run == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            else if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += padded(date.month(), 2);
            else if (run == 3)
                out += russian.monthName(date.month(), QLocale::ShortFormat);
            else
                out += russian.standaloneMonthName(date.month(), QLocale::LongFormat);
        } else if (lower == QLatin1Char('d')) {
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += padded(date.day(), 2);
            else if (run == 3)
                out += russian.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += russian.dayName(date.dayOfWeek(), QLocale::LongFormat);
        } else if (lower == QLatin1Char('h')) {
            // Hours 0 and 12 both give 12 and 13 gives 1: (0 + 11) % 12 + 1 = 12.
            const int hour = twelveHour ? (time.hour() + 11) % 12 + 1 : time.hour();
            out += run == 1 ? QString::number(hour) : padded(hour, 2);
        } else if (lower == QLatin1Char('n')) {
            out += run == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
        } else if (lower == QLatin1Char('s')) {
            out += run == 1 ? QString::number(time.second()) : padded(time.second(), 2);
        } else if (lower == QLatin1Char('z')) {
            // One or two z print the milliseconds as they are, three or more pad them to three
            // digits: 7 ms is "7" or "007".
            out += run < 3 ? QString::number(time.msec()) : padded(time.msec(), 3);
        } else if (lower == QLatin1Char('c') && run == 1) {
            // A single c prints the whole moment; cc and longer runs fall through and are copied
            // as text.
            out += moment.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
        } else if (c == QLatin1Char('/')) {
            out += QLatin1Char('.');
        } else {
            // Any other letter run, and any other single character, is copied unchanged: "T" stays
            // "T".
            out += format.mid(i, run);
        }
        // Only letters change afterHour, so separators between h and m keep the minute reading.
        if (lower.isLetter())
            afterHour = lower == QLatin1Char('h');
        i += run;
    }
    return out;
}

QString formatNumber(double value, const QString &format, const QString &decimalSeparator)
{
    // Only the first '%' spec is formatted and the text around it is kept: "Sum: %8.2f" keeps
    // "Sum: " before the number.
    static const QRegularExpression numberFormat(
        QStringLiteral("%(-?)(\\d*)(?:\\.(\\d+))?([fFnNdDgGeEmM])"));
    const QRegularExpressionMatch match = numberFormat.match(format);
    // A format with no valid spec, such as "%x", prints the plain number and drops the format
    // text.
    if (!match.hasMatch())
        return QString::number(value);
    const bool leftAlign = !match.captured(1).isEmpty();
    // No field is wider than a page, and a double has no more digits than
    // this: a larger width or precision would only make a huge string.
    const int width = std::min(match.captured(2).toInt(), 255);
    const int precision = match.captured(3).isEmpty() ? -1 : std::min(match.captured(3).toInt(), 40);
    const QChar kind = match.captured(4).at(0).toLower();
    QString number;
    if (kind == QLatin1Char('d')) {
        // qRound64 is used only below 9e18, near the signed 64-bit limit; larger magnitudes round
        // through fixed text with no decimals.
        number = std::abs(value) < 9e18 ? QString::number(qRound64(value)) : QString::number(value, 'f', 0);
        // Precision on d sets a minimum digit count: "%.5d" of 42 gives "00042".
        if (precision > 0 && number.size() < precision)
            number = number.rightJustified(precision, QLatin1Char('0'));
    } else if (kind == QLatin1Char('e')) {
        number = QString::number(value, 'e', precision < 0 ? 6 : precision);
    } else if (kind == QLatin1Char('g')) {
        // Defaults without a precision: six digits for e, fifteen significant for g, two decimals
        // for f, n and m.
        number = QString::number(value, 'g', precision < 0 ? 15 : precision);
    } else {
        const int decimals = precision < 0 ? 2 : precision;
        number = QString::number(value, 'f', decimals);
        if (kind == QLatin1Char('n') || kind == QLatin1Char('m')) {
            // The C locale with default options groups thousands with ',', which then becomes a
            // no-break space: 1234567.891 under "%n" gives "1 234 567.89" before the decimal
            // separator is applied.
            QLocale plain(QLocale::C);
            plain.setNumberOptions(QLocale::DefaultNumberOptions);
            number = plain.toString(value, 'f', decimals).replace(QLatin1Char(','), QChar(0xA0));
        }
    }
    // The separator is applied last, so every kind, grouped ones included, ends with the caller's
    // separator.
    number.replace(QLatin1Char('.'), decimalSeparator);
    if (number.size() < width)
        number = leftAlign ? number.leftJustified(width) : number.rightJustified(width);
    return format.left(match.capturedStart()) + number + format.mid(match.capturedEnd());
}

namespace {

// Splits at ';' outside quoted literals.
QStringList patternSections(const QString &pattern)
{
    // Starting with one empty section means an empty pattern still yields a section, so callers
    // can read sections.at(0).
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            // Quote characters stay in the section text; shapeOf reads them again to tell literals
            // from placeholders.
            quote = c == quote ? QChar() : quote;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            // "0.00;(0.00);zero" gives three sections, while a ';' inside quotes stays in its
            // section.
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

// The layout one pattern section describes: the literal text around the digits, the minimum
// integer digits, the range of decimals and whether thousands are grouped.
struct PatternShape {
    QString prefix;
    QString suffix;
    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouped = false;
};

bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

PatternShape shapeOf(const QString &section)
{
    PatternShape shape;
    bool seenPlaceholder = false;
    bool afterPoint = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenPlaceholder ? shape.suffix : shape.prefix) += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (isPlaceholder(c) && shape.suffix.isEmpty()) {
            seenPlaceholder = true;
            if (c == QLatin1Char('.'))
                afterPoint = true;
            else if (c == QLatin1Char(','))
                shape.grouped = shape.grouped || !afterPoint;
            else if (afterPoint) {
                ++shape.maxDecimals;
                // minDecimals is the position of the last '0' after the point: "0.0#" gives
                // minimum 1 and maximum 2, "0.#0" minimum 2.
                if (c == QLatin1Char('0'))
                    shape.minDecimals = shape.maxDecimals;
            } else if (c == QLatin1Char('0') || shape.minInteger > 0) {
                ++shape.minInteger;
            }
        } else {
            (seenPlaceholder ? shape.suffix : shape.prefix) += c;
        }
    }
    return shape;
}

QString grouped(const QString &digits)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A no-break space goes before each digit that has a multiple of three digits after it:
        // "1234567" becomes "1 234 567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QChar(0xA0);
        out += digits.at(i);
    }
    return out;
}

QString patterned(double magnitude, const PatternShape &shape, const QString &decimalSeparator)
{
    // magnitude is never negative here; formatPattern handles the sign.
    const QString fixed = QString::number(magnitude, 'f', shape.maxDecimals);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QString integer = point < 0 ? fixed : fixed.left(point);
    QString decimals = point < 0 ? QString() : fixed.mid(point + 1);
    // Zeros beyond the minimum are trimmed, so 1234.5 under "#,##0.0#" becomes "1234.50" and keeps
    // "5".
    while (decimals.size() > shape.minDecimals && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    // With no required integer digit a zero integer part vanishes: 0.5 under "#.##" prints as ".5"
    // with the caller's separator.
    if (integer == QLatin1String("0") && shape.minInteger == 0)
        integer.clear();
    integer = integer.rightJustified(shape.minInteger, QLatin1Char('0'));
    if (shape.grouped)
        integer = grouped(integer);
    QString number = integer;
    if (!decimals.isEmpty())
        number += decimalSeparator + decimals;
    // Continuing the example: "1 234" and "5" with separator ',' give "1 234,5".
    return shape.prefix + number + shape.suffix;
}

} // namespace

QString formatPattern(double value, const QString &pattern, const QString &decimalSeparator)
{
    const QStringList sections = patternSections(pattern);
    const PatternShape positive = shapeOf(sections.at(0));
    // The value is rounded as the positive section would show it, so -0.001 under "0.00" counts as
    // zero and prints "0.00" without a minus.
    const double shown = QString::number(std::abs(value), 'f', positive.maxDecimals).toDouble();
    // The zero section applies only when a third, non-empty section exists; otherwise zero uses
    // the positive one.
    if (shown == 0 && sections.size() > 2 && !sections.at(2).isEmpty())
        return patterned(0, shapeOf(sections.at(2)), decimalSeparator);
    if (value < 0 && shown != 0) {
        // A negative section prints the magnitude with its own literals, so "0.00;(0.00)" gives
        // "(1.50)" for -1.5 with separator '.'; without one, '-' goes before the positive layout.
        if (sections.size() > 1 && !sections.at(1).isEmpty())
            return patterned(-value, shapeOf(sections.at(1)), decimalSeparator);
        return QLatin1Char('-') + patterned(-value, positive, decimalSeparator);
    }
    return patterned(std::abs(value), positive, decimalSeparator);
}

QString formatValue(const QVariant &value, const DisplayFormat &format)
{
    // Invalid and null values print as nothing under every kind.
    if (!value.isValid() || value.isNull())
        return {};
    switch (format.kind) {
    case DisplayFormat::Kind::DateTime: {
        QDateTime moment = value.toDateTime();
        // A plain date is taken as midnight of that day so date-time formats apply to it.
        if (value.typeId() == QMetaType::QDate)
            moment = QDateTime(value.toDate(), QTime(0, 0));
        if (moment.isValid())
            return formatDateTime(moment, format.formatStr);
        break;
    }
    case DisplayFormat::Kind::Numeric: {
        bool ok = false;
        // The value is read through its text with ',' taken as a decimal point, so numbers held as
        // strings format too; text that is not a number falls through to the defaults below.
        const double number = value.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok && format.formatStr.contains(QLatin1Char('%')))
            return formatNumber(number, format.formatStr, format.decimalSeparator);
        if (ok && !format.formatStr.isEmpty())
            return formatPattern(number, format.formatStr, format.decimalSeparator);
        break;
    }
    case DisplayFormat::Kind::Text:
        break;
    }
    // Defaults by type when the format did not apply: date-times use the default layout, doubles
    // get 15 significant digits with the caller's separator, booleans the words True and False.
    if (value.typeId() == QMetaType::QDateTime)
        return formatDateTime(value.toDateTime(), QString());
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (value.typeId() == QMetaType::QTime)
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15).replace(QLatin1Char('.'), format.decimalSeparator);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

} // namespace valueformat

/*
 * Defines the conversions and operators that expression values share: type tests on QVariant;
 * conversion to number, whole number, truth value, text and date-time; and comparison, arithmetic
 * and bitwise or logical combination. Where they can, conversions treat an empty value as zero,
 * false or empty text, and they throw ExpressionError when a value cannot take part. compare and
 * arithmetic first choose a mode from the operand types (date, number or text) and then convert
 * both operands to it.
 */
#include "report/ExpressionValues.h"

#include "report/Expression.h"
#include "report/ValueFormat.h"

#include <cmath>
#include <limits>

namespace expressionvalues {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

bool isWhole(const QVariant &value)
{
    // Whole means an integer QVariant type. A Double holding 3.0 is not whole, so results of /
    // stay fractional.
    return isNumber(value) && value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float;
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool isMoment(const QVariant &value)
{
    return value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate;
}

std::optional<double> numberInText(const QString &text)
{
    QString normalised = text.trimmed();
    // ' 1,5 ' reads as 1.5, but '1,000.5' becomes '1.000.5' and is refused. Infinite and NaN
    // results are refused too.
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = normalised.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

double toNumber(const QVariant &value)
{
    // Invalid and null values count as 0, as does blank text below.
    if (!value.isValid() || value.isNull())
        return 0;
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // Any other type goes through its display text, so whatever valueformat prints as a number can
    // still read as one.
    const QString text = toText(value);
    if (text.trimmed().isEmpty())
        return 0;
    if (const std::optional<double> number = numberInText(text))
        return *number;
    throw ExpressionError(QStringLiteral("«%1» не число").arg(text));
}

qint64 toWhole(const QVariant &value)
{
    const double number = toNumber(value);
    // The negated test also rejects NaN, for which every comparison is false. 9e18 keeps the
    // rounded value inside qint64, whose limit is about 9.22e18.
    if (!(std::abs(number) <= 9e18))
        throw ExpressionError(QStringLiteral("число %1 слишком велико").arg(number));
    return qRound64(number);
}

bool toBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Numbers are true when non-zero. Text must be True or False in any letter case, or blank for
    // false, so the text '1' throws.
    if (isNumber(value))
        return value.toDouble() != 0;
    const QString text = toText(value).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || text.isEmpty())
        return false;
    throw ExpressionError(QStringLiteral("«%1» не логическое значение").arg(text));
}

QString toText(const QVariant &value)
{
    // Uses the default DisplayFormat, so a value reads as it would print with no format set.
    return valueformat::formatValue(value, DisplayFormat());
}

QDateTime toMoment(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    // A date alone becomes midnight of that day.
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    // A time alone is put on one fixed day, so times still compare and subtract with each other.
    if (value.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    const QString text = toText(value).trimmed();
    // Formats are tried in order and the first valid parse wins. Both day-first and year-first
    // layouts are accepted, and a time must include seconds.
    for (const char *format : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy H:mm:ss", "dd.MM.yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime moment = QDateTime::fromString(text, QLatin1String(format));
        if (moment.isValid())
            return moment;
    }
    throw ExpressionError(QStringLiteral("«%1» не дата").arg(text));
}

QVariant negated(qint64 value)
{
    // The opposite of the minimum qint64 does not fit, so it becomes the positive double
    // 9223372036854775808.
    if (value == std::numeric_limits<qint64>::min())
        return -double(value);
    return -value;
}

namespace {

// True for values that can take part in a numeric comparison without throwing: numbers, bools,
// empty values and texts that parse as numbers.
bool readsAsNumber(const QVariant &value)
{
    return isNumber(value) || value.typeId() == QMetaType::Bool || !value.isValid() || value.isNull()
           || (isText(value) && numberInText(value.toString()));
}

template <typename T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int compare(const QVariant &a, const QVariant &b)
{
    // A date on either side makes it a date comparison, so the other side must convert through
    // toMoment or the comparison throws.
    if (isMoment(a) || isMoment(b))
        return order(toMoment(a), toMoment(b));
    // The comparison is numeric only when one side is a real number and both read as numbers. So
    // 10 against '9' gives 10 > 9, while '10' against '9' compares as text and '10' sorts first.
    if ((isNumber(a) || isNumber(b)) && readsAsNumber(a) && readsAsNumber(b))
        return order(toNumber(a), toNumber(b));
    return order(toText(a), toText(b));
}

QVariant arithmetic(const QString &op, const QVariant &a, const QVariant &b)
{
    // Multi-character operators such as div and mod leave sign null.
    const QChar sign = op.size() == 1 ? op.at(0) : QChar();
    // + joins text when one side is text, unless numeric mode applies: '2' + '1' gives '21', but
    // '2' + 1 adds to 3.0.
    if (sign == QLatin1Char('+') && (isText(a) || isText(b))
        && !((isNumber(a) || isNumber(b)) && readsAsNumber(a) && readsAsNumber(b)))
        return toText(a) + toText(b);
    // A date plus or minus a number shifts by days, fractions included, so date + 1.5 moves 36
    // hours.
    if (isMoment(a) && (sign == QLatin1Char('+') || sign == QLatin1Char('-')) && !isMoment(b)) {
        const double days = toNumber(b) * (sign == QLatin1Char('+') ? 1 : -1);
        return toMoment(a).addMSecs(qint64(std::llround(days * 86400000.0)));
    }
    // Date minus date gives the difference in days as a double; 6 hours apart gives 0.25.
    if (isMoment(a) && isMoment(b) && sign == QLatin1Char('-'))
        return double(toMoment(b).msecsTo(toMoment(a))) / 86400000.0;
    // div and mod round both operands to whole numbers and truncate toward zero as C++ does: -7
    // div 2 is -3, and -7 mod 2 is -1.
    if (op == QLatin1String("div") || op == QLatin1String("mod")) {
        const qint64 divisor = toWhole(b);
        if (divisor == 0)
            throw ExpressionError(QStringLiteral("деление на ноль"));
        const qint64 dividend = toWhole(a);
        return op == QLatin1String("div") ? dividend / divisor : dividend % divisor;
    }
    const double x = toNumber(a);
    const double y = toNumber(b);
    // / always gives a double, even for 6 / 3.
    if (sign == QLatin1Char('/')) {
        if (y == 0)
            throw ExpressionError(QStringLiteral("деление на ноль"));
        return x / y;
    }
    const double result = sign == QLatin1Char('+') ? x + y : sign == QLatin1Char('-') ? x - y : x * y;
    // Two whole operands give a whole result while it stays below 9e15, where a double still holds
    // every integer exactly. Beyond that, or with any fraction or text operand, the double is
    // kept.
    if (isWhole(a) && isWhole(b) && std::abs(result) < 9e15)
        return qint64(result);
    return result;
}

QVariant logic(const QString &op, const QVariant &a, const QVariant &b)
{
    // Two whole numbers combine bitwise: 6 and 3 is 2, 6 or 3 is 7, 6 xor 3 is 5. Anything else
    // goes through toBool, and xor then means the two differ.
    if (isWhole(a) && isWhole(b)) {
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return op == QLatin1String("and") ? (x & y) : op == QLatin1String("or") ? (x | y) : (x ^ y);
    }
    const bool x = toBool(a);
    const bool y = toBool(b);
    return op == QLatin1String("and") ? (x && y) : op == QLatin1String("or") ? (x || y) : (x != y);
}

} // namespace expressionvalues

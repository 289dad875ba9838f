/*
 * Implements the built-in functions of memo expressions as a fixed table of name, argument count
 * and handler. callFunction finds an entry by name ignoring case, refuses a wrong argument count
 * with ExpressionError, and passes the handler a reader that evaluates argument i only when asked.
 * Handlers convert their arguments through expressionvalues and format through valueformat, so the
 * same coercion rules and errors apply as for operators.
 */
#include "report/ExpressionEvaluator.h"
#include "report/ExpressionValues.h"
#include "report/ValueFormat.h"

#include <cmath>

using namespace expressionvalues;

namespace {

struct Function {
    const char *name;
    // The exact count required; none of the functions takes a variable number.
    std::size_t args;
    QVariant (*call)(const ArgumentReader &arg);
};

QString text(const ArgumentReader &arg, std::size_t index)
{
    return toText(arg(index));
}

QVariant iif(const ArgumentReader &arg)
{
    // Only the condition and the chosen branch are evaluated, so IIF(x <> 0, 10 / x, 0) does not
    // divide by zero.
    return toBool(arg(0)) ? arg(1) : arg(2);
}

QVariant formatFloat(const ArgumentReader &arg)
{
    // The pattern is argument 0 and the number argument 1.
    return valueformat::formatPattern(toNumber(arg(1)), text(arg, 0), QStringLiteral(","));
}

QVariant formatDateTime(const ArgumentReader &arg)
{
    return valueformat::formatDateTime(toMoment(arg(1)), text(arg, 0));
}

QVariant dateToStr(const ArgumentReader &arg)
{
    // A text date is parsed by toMoment first, then printed day first with a four-digit year.
    return toMoment(arg(0)).date().toString(QStringLiteral("dd.MM.yyyy"));
}

QVariant timeToStr(const ArgumentReader &arg)
{
    const QVariant value = arg(0);
    // A bare QTime is used as it is; anything else goes through toMoment and keeps only its time.
    const QTime time = value.typeId() == QMetaType::QTime ? value.toTime() : toMoment(value).time();
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QVariant dateTimeToStr(const ArgumentReader &arg)
{
    // An empty format leaves the layout to valueformat.
    return valueformat::formatDateTime(toMoment(arg(0)), QString());
}

// Copy(text, from, count): from counts from 1; parts outside the text are
// left out rather than refused.
QVariant copy(const ArgumentReader &arg)
{
    const QString source = text(arg, 0);
    // A from below 1 is raised to 1, so Copy('abc', 0, 2) gives 'ab'.
    const qint64 from = std::max<qint64>(toWhole(arg(1)), 1);
    const qint64 count = toWhole(arg(2));
    // Copy('abc', 5, 1) gives empty text because 5 is past the 3 characters. A count running past
    // the end is cut short, so Copy('abc', 2, 10) gives 'bc'.
    if (count <= 0 || from > source.size())
        return QString();
    return source.mid(qsizetype(from - 1), qsizetype(std::min<qint64>(count, source.size())));
}

QVariant length(const ArgumentReader &arg)
{
    // Length in UTF-16 code units, as a qint64.
    return qint64(text(arg, 0).size());
}

QVariant trim(const ArgumentReader &arg)
{
    return text(arg, 0).trimmed();
}

QVariant upperCase(const ArgumentReader &arg)
{
    return text(arg, 0).toUpper();
}

QVariant lowerCase(const ArgumentReader &arg)
{
    return text(arg, 0).toLower();
}

QVariant intToStr(const ArgumentReader &arg)
{
    // A fraction is rounded by toWhole first: IntToStr(2.5) gives '3'.
    return QString::number(toWhole(arg(0)));
}

QVariant floatToStr(const ArgumentReader &arg)
{
    return toText(toNumber(arg(0)));
}

// A text that is no whole number is an error of the memo, not a silent 0.
QVariant strToInt(const ArgumentReader &arg)
{
    // Only the trimmed text is read. '12.0' fails because it is not a whole-number literal, and so
    // does a number too large for qint64.
    const QString source = text(arg, 0).trimmed();
    bool ok = false;
    const qint64 value = source.toLongLong(&ok);
    if (!ok)
        throw ExpressionError(QStringLiteral("«%1» не целое число").arg(source));
    return value;
}

QVariant round(const ArgumentReader &arg)
{
    // Gives a qint64 rounded by qRound64, so Round(2.5) is 3. Values larger than 9e18 throw.
    return toWhole(arg(0));
}

QVariant absolute(const ArgumentReader &arg)
{
    const QVariant value = arg(0);
    // Fractions and texts become a double. Whole numbers stay whole, except the minimum qint64,
    // which becomes a double through negated.
    if (!isWhole(value))
        return std::abs(toNumber(value));
    const qint64 whole = value.toLongLong();
    return whole < 0 ? negated(whole) : QVariant(whole);
}

const Function functions[] = {
    {"IIF", 3, iif},
    {"FormatFloat", 2, formatFloat},
    {"FormatDateTime", 2, formatDateTime},
    {"DateToStr", 1, dateToStr},
    {"TimeToStr", 1, timeToStr},
    {"DateTimeToStr", 1, dateTimeToStr},
    {"Copy", 3, copy},
    {"Length", 1, length},
    {"Trim", 1, trim},
    {"UpperCase", 1, upperCase},
    {"LowerCase", 1, lowerCase},
    {"IntToStr", 1, intToStr},
    {"FloatToStr", 1, floatToStr},
    {"StrToInt", 1, strToInt},
    {"Round", 1, round},
    {"Abs", 1, absolute},
};

} // namespace

std::optional<QVariant> callFunction(const QString &name, std::size_t argCount, const ArgumentReader &arg)
{
    // Linear search; the first entry whose name matches, ignoring case, is used.
    for (const Function &function : functions) {
        if (name.compare(QLatin1String(function.name), Qt::CaseInsensitive) != 0)
            continue;
        if (argCount != function.args)
            throw ExpressionError(QStringLiteral("%1 ждёт параметров: %2, а получила %3")
                                      .arg(QLatin1String(function.name))
                                      .arg(function.args)
                                      .arg(argCount));
        return function.call(arg);
    }
    return std::nullopt;
}

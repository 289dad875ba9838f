#pragma once

#include <QDateTime>
#include <QVariant>

// How values of different kinds meet in an expression: text that reads as a
// number counts as one (either decimal separator), an empty value counts as
// nothing, dates compare as dates. Each throws ExpressionError on a value
// that cannot take part.
namespace expressionvalues {

bool isNumber(const QVariant &value);
bool isWhole(const QVariant &value);
bool isText(const QVariant &value);
bool isMoment(const QVariant &value);

double toNumber(const QVariant &value);
qint64 toWhole(const QVariant &value);
bool toBool(const QVariant &value);
QString toText(const QVariant &value);
QDateTime toMoment(const QVariant &value);

// -value; the one whole number without a whole opposite becomes a fraction.
QVariant negated(qint64 value);

// The number a text reads as, if it reads as one.
std::optional<double> numberInText(const QString &text);

// Negative, zero or positive as a is below, equal to or above b.
int compare(const QVariant &a, const QVariant &b);
QVariant arithmetic(const QString &op, const QVariant &a, const QVariant &b);
QVariant logic(const QString &op, const QVariant &a, const QVariant &b);

} // namespace expressionvalues

#pragma once

#include "report/ReportTemplate.h"

#include <QDateTime>
#include <QVariant>

// How a value read by an expression becomes text.
namespace valueformat {

// Templates write date-time formats as: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn
// s ss z zzz am/pm c, quoted literals; m after h is the minute.
QString formatDateTime(const QDateTime &moment, const QString &format);
// Templates write a number format, for one number, as: %[width][.precision](f|n|d|g|e|m).
QString formatNumber(double value, const QString &format, const QString &decimalSeparator);
// Delphi's number pattern: 0 a digit always shown, # a digit shown when it
// counts, , thousands grouped, . the decimal point, quoted literals, up to
// three sections (positive;negative;zero).
QString formatPattern(double value, const QString &pattern, const QString &decimalSeparator);
// The value under a memo's display format; values that do not fit the
// format print as they are.
QString formatValue(const QVariant &value, const DisplayFormat &format);

} // namespace valueformat

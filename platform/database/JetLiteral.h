#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Values written into Jet statements. Every text goes through quoted(), so
// an apostrophe in an instrument number or a file name can never change the
// shape of a statement.
namespace jet {

// 'text' with apostrophes doubled.
QString quoted(const QString &text);
// #mm/dd/yyyy#, slashes literal whatever the locale says.
QString dateLiteral(const QDate &date);
// h:nn:ss with colons whatever the locale says (9:05:07).
QString timeText(const QTime &time);

} // namespace jet

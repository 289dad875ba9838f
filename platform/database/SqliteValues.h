#pragma once

#include <QByteArrayView>
#include <QString>

struct sqlite3_value;

// Values of table Tests read through the C interface the way the Qt driver
// reads them for the rows fetched by key: a null stays a null text, and a
// number where text belongs (or the reverse) converts as the driver's
// values do.
namespace sqlitevalues {

QByteArrayView bytes(sqlite3_value *value);
QString text(sqlite3_value *value);
int integer(sqlite3_value *value);

} // namespace sqlitevalues

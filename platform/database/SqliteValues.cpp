/*
 * Converts sqlite3_value arguments to bytes, text or an int, with NULL read as a null QString or 0
 * and numbers and texts converting across through QVariant.
 */
#include "database/SqliteValues.h"

#include <QVariant>

#include <sqlite3.h>

namespace sqlitevalues {

QByteArrayView bytes(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QByteArrayView(text, sqlite3_value_bytes(value));
}

QString text(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return {};
    case SQLITE_FLOAT: return QVariant(sqlite3_value_double(value)).toString();
    default: return QString::fromUtf8(bytes(value));
    }
}

int integer(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    // sqlite3_value_int gives 0 for NULL.
    case SQLITE_NULL: return sqlite3_value_int(value);
    case SQLITE_FLOAT: return QVariant(sqlite3_value_double(value)).toInt();
    // Text converts by QString::toInt, giving 0 when it is not a whole number.
    default: return text(value).toInt();
    }
}

} // namespace sqlitevalues

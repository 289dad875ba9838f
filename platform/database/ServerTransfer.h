#pragma once

#include "database/TestRowStream.h"

#include <QSqlDatabase>
#include <QString>

class Database;

// Tests moving in and out of a server store in bulk (export, import,
// migration), through libpq at its own speed.
namespace servertransfer {

// Hands `sink` every row that a SELECT over Tests (Jet dialect) selects, in
// no particular order. Throws DatabaseError.
void readRows(const QSqlDatabase &connection, const QString &jetStatement, const RowSink &sink);

// Appends the rows of `source` that Tests does not hold yet, with the rule
// of an import: known is a row whose SerialNo, DeviceID (any letter case),
// DateTime and AlcoholContent (either decimal separator) all match, a null
// matching a null. The server gives the new rows their Counter. All in one
// transaction that first takes the storing lock of every instrument in the
// rows, so a workplace storing one of them at the same moment waits, and
// nothing is appended when anything fails. Throws DatabaseError.
TransferCounts appendRows(Database &database, const RowSource &source);

} // namespace servertransfer

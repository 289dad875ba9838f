#pragma once

#include "database/TestRowStream.h"
#include "database/TestsTable.h"

#include <QString>

#include <span>

struct sqlite3;

// Rows of Tests read from and written into SQLite files through the C
// interface, for the bulk moves of tests between stores and files.
namespace sqliterows {

// Hands `sink` every row of `select`, whose result columns are those of
// Tests in table order. Throws DatabaseError.
void read(sqlite3 *db, const QString &select, const RowSink &sink);

// Creates `table` as a carrier of `columns` and fills it with the rows of
// `source` in one transaction; returns their number. Throws DatabaseError,
// leaving the table as the transaction found it.
qint64 write(sqlite3 *db, QLatin1StringView table, std::span<const teststable::ColumnDescription> columns,
             const RowSource &source);

} // namespace sqliterows

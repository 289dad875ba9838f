#pragma once

#include "database/ListStatement.h"

#include <QString>

// The Jet statements of database export and import. File names are quoted
// with their apostrophes doubled, so any name keeps the statement's shape.

// The table an exchange file holds, and the scratch table an import fills
// from it before appending.
inline constexpr QLatin1StringView exchangeTableName{"TestsExport"};
inline constexpr QLatin1StringView scratchTableName{"ExportTable"};

// Select Tests.* INTO TestsExport IN '<file>' From Tests [where ( <filter> )]
// No SerialNo test and no ORDER BY: tests numbered 0 are exported too.
QString exportStatement(const QString &fileName, const FilterState &filter);
// Select Tests.* From Tests [where ( <filter> )]: the rows an export copies,
// for a store whose statements cannot name another file.
QString exportedRowsStatement(const FilterState &filter);
// SELECT * INTO ExportTable FROM TestsExport IN '<file>'
QString importStatement(const QString &fileName);
// Appends the rows of ExportTable that Tests does not hold yet, matched on
// SerialNo, DeviceID, DateTime and AlcoholContent; the database assigns
// their Counter.
QString appendStatement();
// DROP TABLE ExportTable
QString dropScratchStatement();

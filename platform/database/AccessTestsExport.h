#pragma once

#include "database/AccessReader.h"
#include "database/TestRowStream.h"

#include <QList>
#include <QStringList>
#include <QVariant>

// The fields of Tests that an import copies, in table order. Counter is not
// among them: imported rows get theirs from the receiving database.
QStringList importedColumns();

// Turns the rows of an Access TestsExport table into values for those
// columns: texts as QString, SerialNo and ResultCode as qint64, DateTime as
// "YYYY-MM-DD HH:MM:SS"; a null stays a null. Columns are found by name in
// any order. Throws DatabaseError when a column is missing or a value cannot
// be taken as its field's type.
QList<QVariantList> importedRows(const AccessTable &table);

// The same rows, converted now (so it throws here), handed on as rows of
// Tests with a null Counter.
RowSource importedRowSource(const AccessTable &table);

#pragma once

#include "database/JetTranslator.h"
#include "database/ListStream.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <vector>

// The list's reads on a server store, through libpq at its own speed as the
// file store's go through SQLite's C interface.

// The first column of a SELECT as 64-bit keys, in the statement's order.
// Throws DatabaseError.
std::vector<qint64> serverKeys(const QSqlDatabase &connection, const QString &sql);

// The rows of a list statement (Jet dialect) through a cursor, `offset` rows
// in. Throws DatabaseError.
std::unique_ptr<ListStream::Source> serverListSource(const QSqlDatabase &connection, const QString &jetStatement,
                                                     qint64 offset, jet::RowOrder order);

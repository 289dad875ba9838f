#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

// Reads the first column of a SELECT (file or server) as 64-bit keys, in the order
// the statement gives. Throws DatabaseError.
std::vector<qint64> readKeys(const QSqlDatabase &connection, const QString &sql);

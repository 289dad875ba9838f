#pragma once

#include "database/AccessReader.h"

#include <QByteArray>
#include <QDataStream>
#include <QStringList>

// What the Access reader process writes on its standard output and the
// import reads back: a list of table names, or one table as its columns and
// then its rows one by one, so the reader never holds a whole table. The
// reading side trusts nothing: a short, overlong or inconsistent stream is
// refused as a whole.
namespace accesswire {

// How the reader program ends.
enum ExitCode { Done = 0, Unreadable = 1, Usage = 2, NoSuchTable = 3 };

void writeTableNames(QDataStream &out, const QStringList &names);
void writeColumns(QDataStream &out, const QList<AccessColumn> &columns);
void writeRow(QDataStream &out, const QVariantList &row);
void writeEnd(QDataStream &out);

// Throw DatabaseError (the Access file at `path` unreadable) when the bytes
// are not exactly one well-formed answer.
QStringList readTableNames(const QByteArray &bytes, const QString &path);
AccessTable readTable(const QByteArray &bytes, const QString &path);

} // namespace accesswire

#pragma once

#include "database/AccessReaderProcess.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// What the first bytes of a file say it is. Exchange files written by this
// program are SQLite; older workplaces wrote real Access files.
enum class ExchangeFileKind { Unknown, Sqlite, Jet3, Jet4 };

ExchangeFileKind detectFileKind(const QString &path);

// A column of an Access table and the Qt type its values are read as:
// QString (text, memo and anything without a closer match), qint64
// (integers), QDateTime (date/time, to the second), double, bool,
// QByteArray (binary; embedded OLE objects are not read and stay null).
struct AccessColumn {
    QString name;
    QMetaType type;
};

// A whole table; a null field is a null QVariant of the column's type.
struct AccessTable {
    QList<AccessColumn> columns;
    QList<QVariantList> rows;

    int columnIndex(const QString &name) const; // case-insensitive; -1 when absent
};

// Reads tables of a Jet 3 or Jet 4 file through the reader process, within
// the limits given. Read-only; the file is never changed. Throws
// DatabaseError when the file cannot be read, whatever went wrong in the
// reader.
class AccessReader {
public:
    explicit AccessReader(const QString &path, const AccessReaderLimits &limits = {});

    QStringList tableNames() const { return tableNames_; } // user tables only
    bool hasTable(const QString &name) const; // case-insensitive, like Jet
    AccessTable readTable(const QString &name) const;

private:
    QString path_;
    AccessReaderLimits limits_;
    QStringList tableNames_;
};

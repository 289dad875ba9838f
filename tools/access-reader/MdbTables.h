#pragma once

#include "database/AccessReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// A Jet 3 or Jet 4 file parsed in this process through libmdb. Only the
// reader program (and its fuzz target) do this: libmdb trusts the file, so
// the import runs it in a process of its own. Throws DatabaseError when the
// file cannot be read; a table that is damaged stops its reading with one.
class MdbTables {
public:
    explicit MdbTables(const QString &path);
    explicit MdbTables(QByteArray contents);
    ~MdbTables();
    MdbTables(const MdbTables &) = delete;
    MdbTables &operator=(const MdbTables &) = delete;

    QStringList tableNames() const;  // user tables only
    bool hasTable(const QString &name) const;  // case-insensitive, like Jet

    // Gives the columns, then each row as it is read.
    void readTable(const QString &name, const std::function<void(const QList<AccessColumn> &)> &columns,
                   const std::function<void(const QVariantList &)> &row) const;

private:
    void open(const QByteArray &head);

    QString path_;
    QByteArray contents_;
    struct Handle;
    Handle *handle_ = nullptr;
};

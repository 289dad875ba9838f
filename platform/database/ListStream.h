#pragma once

#include "database/TestRow.h"

#include <QSqlDatabase>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// The rows of a list statement (Jet dialect) in the statement's order, read
// one after another through one SQLite statement: the way to read a whole
// list, where fetching by key would read the file's pages out of order.
// While a stream is open, SQLite holds the implicit transaction of any write
// on the same connection open, so streams are read to the end or dropped
// soon after.
class ListStream {
public:
    // Starts `offset` rows into the list. Throws DatabaseError.
    ListStream(const QSqlDatabase &connection, const QString &jetStatement, qint64 offset = 0);
    ~ListStream();
    ListStream(const ListStream &) = delete;
    ListStream &operator=(const ListStream &) = delete;

    // The next row into `row`; false at the end. Throws DatabaseError.
    bool next(TestRow &row);
    // The same with the date-time only as the list shows it, row.dateTime
    // left invalid: for output that is text anyway, it spares the local-time
    // conversion, the dearest step of reading a row.
    bool next(TestRow &row, QString &shownDateTime);

private:
    bool step();
    void readPlainFields(TestRow &row);

    sqlite3 *db_;
    sqlite3_stmt *statement_ = nullptr;
};

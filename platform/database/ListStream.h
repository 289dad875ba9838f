#pragma once

#include "database/JetTranslator.h"
#include "database/TestRow.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>

#include <memory>

// The rows of a list statement (Jet dialect) in the statement's order, read
// one after another: the way to read a whole list, where fetching by key
// would read the store out of order. In a file one SQLite statement reads
// them, holding the implicit transaction of any write on the same
// connection open; on a server a cursor in a read-only transaction does. So
// streams are read to the end or dropped soon after.
class ListStream {
public:
    // Where the rows come from: the file's statement or the server's cursor.
    class Source {
    public:
        virtual ~Source() = default;
        // Moves to the next row; false at the end. Throws DatabaseError.
        virtual bool step() = 0;
        // The row's fields but its date-time.
        virtual void readPlainFields(TestRow &row) = 0;
        // The date-time as the column holds it.
        virtual QByteArrayView storedDateTime() = 0;
    };

    // Starts `offset` rows into the list. Throws DatabaseError.
    ListStream(const QSqlDatabase &connection, const QString &jetStatement, qint64 offset = 0,
               jet::RowOrder order = jet::RowOrder::Kept);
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
    std::unique_ptr<Source> source_;
};

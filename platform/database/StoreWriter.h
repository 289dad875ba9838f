#pragma once

#include "database/TestRow.h"

#include <QByteArrayView>

#include <functional>

// What storing asks of one kind of store (the file or the server), inside
// transactions that storing opens and ends.
class StoreWriter {
public:
    virtual ~StoreWriter() = default;

    // Opens a transaction. A server store, which other workplaces write at
    // the same time, also takes the lock on the download's instrument, so
    // what the transaction reads of its tests stays true until the commit.
    virtual void begin() = 0;
    // True when others may store between two transactions, so what is known
    // of the instrument's tests is read afresh in each.
    virtual bool shared() const = 0;
    // Hands the number and stored date-time of each of the instrument's
    // tests numbered from `lowest` to `highest` to `found`.
    virtual void readStored(qint32 lowest, qint32 highest,
                            const std::function<void(qint32 serialNo, QByteArrayView when)> &found) = 0;
    // Appends the test as it is; returns its Counter.
    virtual qint64 insert(const TestRow &test) = 0;
    virtual void commit() = 0;
    // After a failed statement: whether the open transaction can still be
    // committed (SQLite undoes only the statement unless it rolled back; a
    // server aborts the whole transaction).
    virtual bool transactionUsable() = 0;
    virtual void rollback() = 0;
};

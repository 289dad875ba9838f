#pragma once

#include "database/DatabaseError.h"
#include "database/TestRow.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class Database;
class ListQuery;

// Stores downloaded tests without duplicates: a test is known when a row of
// the same instrument has the same test number, day and time to the second.
// The tests go in in short transactions (see Batching), each committed
// durably, with the duplicate test read inside the first, so two equal tests
// in one download are stored once and a crash loses at most the batch in
// flight.
namespace teststore {

// When a batch is committed: once it holds `rows` rows or has been open for
// `age`, whichever comes first. A commit costs a disk sync, which an office
// PC's disk makes slow, so the bound is mostly time: a crash loses at most a
// quarter of a second of storing, which the next download stores again.
struct Batching {
    int rows = 1000;
    std::chrono::milliseconds age{250};
};

struct Counts {
    int loaded = 0; // tests handed in
    int added = 0;  // rows appended
};

// Called after each test with the counts so far (the rows of the batch in
// flight included).
using Progress = std::function<void(const Counts &soFar)>;

// A storing that failed; `stored` counts what was committed before it and
// stays in the file.
class StoreError : public DatabaseError {
public:
    StoreError(const DatabaseError &cause, const Counts &stored) : DatabaseError(cause), stored_(stored) {}
    Counts stored() const { return stored_; }

private:
    Counts stored_;
};

// The duplicate test for one test of `deviceId`, in the Jet dialect.
QString duplicateTestStatement(const QString &deviceId, qint32 serialNo, const WallClock &dateTime);

// Throws DatabaseError saying why the database cannot take new tests now
// (not openable, held by another program, read-only).
void checkWritable(Database &database);

// Appends the unknown tests with `deviceId` as their DeviceID (the tests'
// own deviceId and counter are ignored); a test without a valid date-time
// cannot be compared and is not stored. The committed rows join the end of
// `list` when one is given. Throws StoreError.
Counts store(Database &database, const QString &deviceId, const QList<TestRow> &tests,
             const Progress &progress = {}, ListQuery *list = nullptr, const Batching &batching = {});

} // namespace teststore

#pragma once

#include "database/TestRow.h"

#include <QList>
#include <QString>

#include <functional>

class ListQuery;
class ScratchQuery;

// Stores downloaded tests without duplicates: a test is known when a row of
// the same instrument has the same test number, day and time to the second.
// Each new row is in the file before the next test is looked up, so two
// equal tests in one download are stored once.
namespace teststore {

struct Counts {
    int loaded = 0; // tests handed in
    int added = 0;  // rows appended
};

// Called after each test with the counts so far.
using Progress = std::function<void(const Counts &soFar)>;

// The duplicate test for one test of `deviceId`.
QString duplicateTestStatement(const QString &deviceId, qint32 serialNo, const QDateTime &dateTime);

// Looks each test up through `scratch` and appends the unknown ones through
// `list` (which must be open), with `deviceId` as their DeviceID; the tests'
// own deviceId and counter are ignored. A test without a valid date-time
// cannot be compared and is not stored. Throws DatabaseError; the rows
// appended before the error stay stored.
Counts store(ListQuery &list, ScratchQuery &scratch, const QString &deviceId, const QList<TestRow> &tests,
             const Progress &progress = {});

} // namespace teststore

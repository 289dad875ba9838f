#pragma once

#include "database/TestRow.h"
#include "database/TestStore.h"
#include "workplace/DownloadOutcome.h"

#include <QList>

class Ostrel;
namespace serial {
class Port;
}

namespace workplace {

// Where the tests of a download go: the database, or a listing.
class TestSink {
public:
    virtual ~TestSink() = default;
    // Takes the tests read from instrument `deviceId`. Throws DatabaseError
    // (teststore::StoreError when some were stored).
    virtual teststore::Counts take(const QString &deviceId, const QList<TestRow> &tests) = 0;
};

// What a front end hears while a download runs.
class DownloadObserver {
public:
    virtual ~DownloadObserver() = default;
    virtual void identified(const QString &deviceId) = 0;
    // The ring is known; `toRead` tests follow, and from now on the download
    // can be stopped (by clearing the driver's Running).
    virtual void counted(quint32 available, quint32 toRead) = 0;
    // The k-th test (from 1) is about to be requested.
    virtual void reading(quint32 k) = 0;
    // Reading stopped early (`incomplete` says why and how many were read):
    // true keeps the tests read.
    virtual bool keepIncomplete(const DownloadOutcome &incomplete) = 0;
};

// One download: connect, identify, read the ring, fetch the newest
// `requested` tests, hand them to `sink`, disconnect. The driver is the
// caller's so that it can stop the download; after a successful connect the
// line is always closed again.
DownloadOutcome download(Ostrel &instrument, serial::Port &port, quint32 requested, TestSink &sink,
                         DownloadObserver &observer);

} // namespace workplace

#pragma once

#include "database/TestStore.h"

#include <QString>

#include <optional>

namespace workplace {

// Where a download ended.
enum class DownloadStep { Connect, Identity, Pointers, Records, Store };

// How a download ended, with what the front ends need to word it.
struct DownloadOutcome {
    enum class Kind {
        PortMissing,      // no such device, or no port chosen
        PortNotPermitted, // the user may not open it
        PortBusy,         // another program holds it
        PortNotSerial,    // a file or device that is not a serial line
        PortFailed,       // the port failed otherwise; detail says how
        PortGone,         // the line went away during the exchange
        NoAnswer,         // the instrument did not answer
        BadReply,         // a reply with a wrong checksum or length, or a ring it cannot have
        Cancelled,        // the operator stopped the download
        NotAllRead,       // reading stopped early; the tests read were not kept
        DatabaseUnavailable,
        Stored,
    };
    enum class Reply { Checksum, Length, Ring };

    Kind kind = Kind::Stored;
    DownloadStep step = DownloadStep::Connect;
    // Why reading stopped before the last test (one of the kinds above
    // PortGone to Cancelled), for NotAllRead and for an incomplete download
    // that was stored all the same; Stored when every test was read.
    Kind readingStopped = Kind::Stored;
    Reply reply = Reply::Checksum; // for BadReply

    QString port;     // the device path (or the port name as chosen)
    QString group;    // PortNotPermitted: the group the user is not in
    QString detail;   // the system's own words
    std::optional<DatabaseError> database; // DatabaseUnavailable: why
    QString deviceId; // the instrument number, once read

    quint32 available = 0; // tests the instrument holds
    quint32 toRead = 0;    // tests asked for
    int read = 0;          // tests read
    teststore::Counts counts; // Stored: all; DatabaseUnavailable: what was committed

    bool allRead() const { return readingStopped == Kind::Stored; }
};

} // namespace workplace

/*
 * Runs one download through the instrument driver and turns each way it can end into a
 * DownloadOutcome. download() connects the driver to the port; once connected, a local guard
 * disconnects on every return. readAndStore() then reads the identity, the ring pointers and up to
 * the requested number of records, telling the observer at each stage, and hands the tests to the
 * sink. After a failed driver call, the driver's Failure is mapped to an outcome kind, and port
 * particulars are copied into the outcome. Store errors are caught and reported as
 * DatabaseUnavailable rather than passed on.
 */
#include "workplace/Download.h"

#include "instrument/Ostrel.h"
#include "serial/Port.h"
#include "workplace/DownloadedTests.h"

namespace workplace {

namespace {

using Kind = DownloadOutcome::Kind;
using LinkKind = instrument::LinkFailure::Kind;

// NoName and Missing both become PortMissing; the wording tells them apart by whether the port
// name is empty. Failed, and any value not listed, give PortFailed.
Kind portKind(serial::PortError::Kind kind)
{
    switch (kind) {
    case serial::PortError::Kind::NoName:
    case serial::PortError::Kind::Missing:
        return Kind::PortMissing;
    case serial::PortError::Kind::NotPermitted:
        return Kind::PortNotPermitted;
    case serial::PortError::Kind::Busy:
        return Kind::PortBusy;
    case serial::PortError::Kind::NotSerial:
        return Kind::PortNotSerial;
    case serial::PortError::Kind::Gone:
        return Kind::PortGone;
    case serial::PortError::Kind::Failed:
        break;
    }
    return Kind::PortFailed;
}

// The outcome's kind for the driver's reason, with its particulars.
Kind noteFailure(DownloadOutcome &outcome, const instrument::LinkFailure &failure)
{
    switch (failure.kind) {
    case LinkKind::Port:
        // failure.port is read only for a Port failure. The name the caller chose is kept unless
        // the port reports a device path.
        if (!failure.port->device().isEmpty())
            outcome.port = failure.port->device();
        outcome.group = failure.port->missingGroup();
        outcome.detail = failure.port->detail();
        return portKind(failure.port->kind());
    case LinkKind::Length:
        outcome.reply = DownloadOutcome::Reply::Length;
        return Kind::BadReply;
    case LinkKind::Checksum:
        outcome.reply = DownloadOutcome::Reply::Checksum;
        return Kind::BadReply;
    case LinkKind::BadRing:
        outcome.reply = DownloadOutcome::Reply::Ring;
        return Kind::BadReply;
    case LinkKind::Cancelled:
        return Kind::Cancelled;
    // NoAnswer, None and any kind not listed all end as NoAnswer.
    case LinkKind::NoAnswer:
    case LinkKind::None:
        break;
    }
    return Kind::NoAnswer;
}

// Records the failed step and the driver's reason. It returns the same outcome, so a caller can
// return it directly.
DownloadOutcome &failed(DownloadOutcome &outcome, DownloadStep step, const Ostrel &instrument)
{
    outcome.step = step;
    outcome.kind = noteFailure(outcome, instrument.Failure);
    return outcome;
}

// The driver's progress position, passed on to the observer.
class ReadingPosition final : public instrument::ProgressPosition {
public:
    explicit ReadingPosition(DownloadObserver &observer) : observer_(observer) {}
    // Passes the driver's int position on as the observer's k; the observer's header counts k from
    // 1.
    void setPosition(int position) override { observer_.reading(quint32(position)); }

private:
    DownloadObserver &observer_;
};

DownloadOutcome readAndStore(Ostrel &instrument, quint32 requested, TestSink &sink, DownloadObserver &observer,
                             DownloadOutcome &outcome)
{
    if (!instrument.ReadIdentity())
        return failed(outcome, DownloadStep::Identity, instrument);
    outcome.deviceId = instrument.SerialNumber;
    observer.identified(outcome.deviceId);
    if (!instrument.ReadPointers())
        return failed(outcome, DownloadStep::Pointers, instrument);
    outcome.available = instrument.Available;
    // Never asks for more than the ring holds, e.g. requested 500 with Available 120 gives toRead
    // 120.
    outcome.toRead = qMin(requested, instrument.Available);
    observer.counted(outcome.available, outcome.toRead);

    ReadingPosition position(observer);
    const bool allRead = instrument.ReadRecords(outcome.toRead, nullptr, &position);
    outcome.read = int(instrument.Records.size());
    if (!allRead) {
        // With nothing read, the Records step simply failed. With some tests read, the cause goes
        // to readingStopped, kind becomes NotAllRead, and the observer decides whether to keep
        // them. If it keeps them, kind is later overwritten by Stored or DatabaseUnavailable,
        // while readingStopped still marks the download as incomplete.
        if (instrument.Records.isEmpty())
            return failed(outcome, DownloadStep::Records, instrument);
        outcome.step = DownloadStep::Records;
        outcome.readingStopped = noteFailure(outcome, instrument.Failure);
        outcome.kind = Kind::NotAllRead;
        if (!observer.keepIncomplete(outcome))
            return outcome;
    }

    const QList<TestRow> tests = testRowsOf(instrument.Records);
    instrument.Records.clear();
    outcome.step = DownloadStep::Store;
    try {
        outcome.counts = sink.take(outcome.deviceId, tests);
        outcome.kind = Kind::Stored;
    } catch (const teststore::StoreError &error) {
        outcome.kind = Kind::DatabaseUnavailable;
        outcome.database = error;
        outcome.counts = error.stored();
    } catch (const DatabaseError &error) {
        outcome.kind = Kind::DatabaseUnavailable;
        outcome.database = error;
        outcome.counts = {int(tests.size()), 0};
    }
    return outcome;
}

} // namespace

DownloadOutcome download(Ostrel &instrument, serial::Port &port, quint32 requested, TestSink &sink,
                         DownloadObserver &observer)
{
    // The chosen port name is set first, so the messages can name the port even when connecting
    // fails.
    DownloadOutcome outcome;
    outcome.port = port.portName();
    if (!instrument.Connect(&port))
        return failed(outcome, DownloadStep::Connect, instrument);
    // Declared only after Connect succeeds, so a failed connect is not followed by Disconnect.
    // Every later return, and any exception leaving readAndStore, runs this destructor.
    struct Disconnecting {
        Ostrel &instrument;
        ~Disconnecting() { instrument.Disconnect(); }
    } disconnecting{instrument};
    return readAndStore(instrument, requested, sink, observer, outcome);
}

} // namespace workplace

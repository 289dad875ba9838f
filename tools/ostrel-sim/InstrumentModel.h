#pragma once

#include "StoredTests.h"

#include "serial/TransferLog.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace sim {

// What a command's reply goes wrong with. A command is named by its letter
// and argument: R205 (memory address), V0, V1, X7 (ring slot).
enum class Fault { NoReply, BadChecksum, Overlong };

struct InstrumentSetup {
    quint32 serialNumber = 12345;
    quint8 identityHigh = 1;
    quint8 identityLow = 2;
    quint16 capacity = 3000;
    quint16 startIndex = 0;
    quint16 endIndex = 0;
    QList<StoredTest> tests; // oldest first, in ring order from the oldest slot
    QHash<QString, Fault> faults;
    QSet<int> invalidDateSlots;
    QSet<int> invalidTimeSlots;
    // Replaying a transfer log: each request is answered with what the
    // instrument of the log answered to it, in turn, and with silence once
    // those answers are used up. The stored tests are then not consulted.
    bool replaying = false;
    QList<serial::LoggedExchange> replay;
};

// The instrument's side of the protocol: takes the bytes the program sends,
// finds the frames in them and answers each like the instrument.
class InstrumentModel {
public:
    explicit InstrumentModel(InstrumentSetup setup);

    struct Received {
        QByteArray frame;          // five bytes, or the bytes skipped while out of step
        bool isFrame = false;
        bool checksumOk = false;
        std::optional<QByteArray> reply;
        bool asksForRecord = false;
    };
    // Consumes the bytes, keeping an incomplete frame for the next call.
    QList<Received> feed(const QByteArray &bytes);

    // The ring as a reader sees it: how many slots hold tests, which is oldest.
    int ringCount() const;
    int oldestSlot() const;
    static QString commandName(const QByteArray &frame);

private:
    std::optional<QByteArray> answer(const QByteArray &frame) const;
    QByteArray valueReply(const QByteArray &frame, quint8 value) const;
    QByteArray recordReply(int slot) const;
    quint8 memoryByte(int address) const;

    std::optional<QByteArray> replayed(const QByteArray &frame);

    InstrumentSetup setup_;
    QByteArray pending_;
    QHash<QByteArray, QList<QByteArray>> replies_;
};

} // namespace sim

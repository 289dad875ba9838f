#pragma once

#include "InstrumentModel.h"

#include <QString>
#include <csignal>

namespace sim {

struct LineTiming {
    bool byteTiming = false;    // pace replies like a 9600-baud line
    int replyDelayMs = 0;       // extra time before each reply starts
    int dropAfterRecords = -1;  // close the line after this many test replies
    QString logPath;            // hex log of the received frames
};

enum class LineEnd { Stopped, Dropped, Failed };

// Serves the line until a signal sets stopRequested or the line is dropped.
LineEnd serveLine(int masterFd, InstrumentModel &model, const LineTiming &timing,
                  volatile std::sig_atomic_t &stopRequested, const sigset_t &waitMask);

} // namespace sim

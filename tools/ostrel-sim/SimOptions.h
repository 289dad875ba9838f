#pragma once

#include "InstrumentModel.h"
#include "LineLoop.h"

#include <QStringList>

namespace sim {

struct SimOptions {
    InstrumentSetup setup;
    LineTiming timing;
};

// Reads the command line; prints --help and exits the process itself. Returns
// false with the reason in error when an option is wrong.
bool parseOptions(const QStringList &arguments, SimOptions &options, QString &error);

} // namespace sim

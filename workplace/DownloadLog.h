#pragma once

#include "workplace/DownloadOutcome.h"

namespace serial {
class TransferLog;
}

namespace workplace {

// Closes a transfer log with how the download ended, in the words the
// operator saw, and its counts.
void noteOutcome(serial::TransferLog &log, const DownloadOutcome &outcome);

} // namespace workplace

#pragma once

#include "workplace/DownloadOutcome.h"

#include <QString>

// The operator's words for how a download ended, shared by the load window
// and the command line.
namespace workplace {

// The message the load window has always shown at this point ("Ошибка
// подключения!" and the like; the database's own message after a failed
// store); empty for a stored download.
QString headline(const DownloadOutcome &outcome);

// What went wrong, for the line under the headline: the port and what to do
// about it, the instrument's silence or a damaged reply, how many tests were
// read or stored. Empty when the headline says all.
QString reason(const DownloadOutcome &outcome);

// The headline and, on a second line, the reason.
QString message(const DownloadOutcome &outcome);

} // namespace workplace

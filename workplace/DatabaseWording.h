#pragma once

#include "database/DatabaseError.h"
#include "database/Exchange.h"

#include <QString>

// The operator's words for the failures of the database layer and for the
// outcome of an exchange, shared by the windows and the command line.
namespace workplace {

QString message(const DatabaseError &error);

// Why a copy of the database is refused, not written or not restored from:
// the reason the messages about copies end with, and what the list of
// copies shows for one that cannot be restored.
QString copyReason(const DatabaseError::Facts &facts);

// "Экспортировано N записей.", "Импортировано N записей. Из них новых M.",
// or what went wrong.
QString message(const ExchangeOutcome &outcome);

// Shown instead of exporting when the list is empty.
QString noDataText();
// Any failure of an import, also one after its result was shown.
QString importFailedText();

} // namespace workplace

#pragma once

#include "instrument/OstrelRecord.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace instrument {

// The value of a fixed-width ASCII decimal field: leading blanks skipped, an
// optional sign, digits up to the first other byte (none gives 0); -1 for a
// field wider than 20 bytes.
qint32 parseDecimal(const char *field, quint8 length);

// Decodes a 26-byte stored-test reply (shorter input counts as zero-filled).
// Nothing when its date or time is invalid. The result text's point becomes
// decimalSeparator.
std::optional<OstrelRecord> decodeRecord(QByteArrayView reply, const QString &decimalSeparator);

// The decimal separator of the user's number format (LC_NUMERIC, LANG).
QString systemDecimalSeparator();

} // namespace instrument

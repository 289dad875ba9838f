/*
 * Writes one closing note to the transfer log. The note starts with "Загрузка завершена" when
 * every test was read and stored, or with the operator's message for the outcome otherwise. It
 * continues with the instrument number, or "-" if none was read, and then the held, asked, read,
 * stored and new counts.
 */
#include "workplace/DownloadLog.h"

#include "serial/TransferLog.h"
#include "workplace/DownloadWording.h"

namespace workplace {

void noteOutcome(serial::TransferLog &log, const DownloadOutcome &outcome)
{
    const QString words = outcome.kind == DownloadOutcome::Kind::Stored && outcome.allRead()
                              ? QStringLiteral("Загрузка завершена")
                              : message(outcome);
    log.note(QStringLiteral("outcome %1; instrument %2, held %3, asked %4, read %5, stored %6, new %7")
                 .arg(words, outcome.deviceId.isEmpty() ? QStringLiteral("-") : outcome.deviceId)
                 .arg(outcome.available)
                 .arg(outcome.toRead)
                 .arg(outcome.read)
                 .arg(outcome.counts.loaded)
                 .arg(outcome.counts.added));
}

} // namespace workplace

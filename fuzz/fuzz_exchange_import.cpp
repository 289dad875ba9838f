// Exchange files as a stranger could hand them over: written to a file and
// imported into a database of our own, which must be left as it was unless
// the import says it added rows.

#include "database/Database.h"
#include "database/Exchange.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir *scratch = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    scratch = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = scratch->filePath(QStringLiteral("incoming.mdb"));
    const QString store = scratch->filePath(QStringLiteral("prom.mdb"));
    QFile::remove(store);
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(file));
        out.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    Database::create(store);
    Database database(store);
    const ExchangeOutcome outcome = exchange::importTests(database, file);
    if (!outcome.succeeded() && outcome.added != 0)
        qFatal("a failed import reports added rows");
    return 0;
}

// Access files as a stranger could hand them over, read by the code that runs
// in the reader process; and the reader's output as the import decodes it.

#include "MdbTables.h"

#include "database/AccessWire.h"
#include "database/DatabaseError.h"

#include <QBuffer>
#include <QDataStream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        accesswire::readTable(bytes, QStringLiteral("fuzz.mdb"));
    } catch (const DatabaseError &) {
    }
    try {
        const MdbTables tables(bytes);
        for (const QString &name : tables.tableNames()) {
            QByteArray written;
            QDataStream out(&written, QIODevice::WriteOnly);
            tables.readTable(
                name, [&](const QList<AccessColumn> &columns) { accesswire::writeColumns(out, columns); },
                [&](const QVariantList &row) { accesswire::writeRow(out, row); });
            accesswire::writeEnd(out);
            accesswire::readTable(written, QStringLiteral("fuzz.mdb"));
        }
    } catch (const DatabaseError &) {
    }
    return 0;
}

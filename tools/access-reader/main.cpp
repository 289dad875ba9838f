// promilog-access-reader FILE [TABLE]: lists the user tables of an Access
// file, or writes one table, on standard output in the form the import
// reads back. The import starts it with limits on time, memory and output,
// so a file that upsets libmdb costs this process and nothing else.

#include "MdbTables.h"

#include "database/AccessWire.h"
#include "database/DatabaseError.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty() || arguments.size() > 2) {
        std::fputs("usage: promilog-access-reader FILE [TABLE]\n", stderr);
        return accesswire::Usage;
    }
    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly))
        return accesswire::Unreadable;
    QDataStream out(&output);
    try {
        const MdbTables tables(arguments.at(0));
        if (arguments.size() == 1) {
            accesswire::writeTableNames(out, tables.tableNames());
            return accesswire::Done;
        }
        if (!tables.hasTable(arguments.at(1)))
            return accesswire::NoSuchTable;
        tables.readTable(
            arguments.at(1), [&](const QList<AccessColumn> &columns) { accesswire::writeColumns(out, columns); },
            [&](const QVariantList &row) { accesswire::writeRow(out, row); });
        accesswire::writeEnd(out);
    } catch (const DatabaseError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return accesswire::Unreadable;
    }
    return out.status() == QDataStream::Ok ? accesswire::Done : accesswire::Unreadable;
}

/*
 * Implements list: opens the database, streams every row of the filtered list through ListStream,
 * and writes each row as a test line to stdout in chunks of about 64 KiB.
 */
#include "BadArguments.h"
#include "DatabaseOption.h"
#include "Commands.h"
#include "TestLine.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/ListStatement.h"
#include "database/ListStream.h"
#include "workplace/DatabaseWording.h"

#include "FilterOptions.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

int listCommand(const QStringList &args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    const DatabaseOption dbOption;
    dbOption.addTo(parser);
    const FilterOptions filterOptions;
    filterOptions.addTo(parser);
    const QString usage
        = QStringLiteral("Использование: promilog-cli list [--db FILE|URI] [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD]\n");
    if (!parser.parse(QStringList{QStringLiteral("list")} + args) || !parser.positionalArguments().isEmpty()) {
        return badArguments(parser, usage);
    }
    FilterState filter;
    // A bad filter prints only its reason here, without the usage.
    if (!filterOptions.read(parser, filter, err))
        return 1;

    try {
        Database database(dbOption.text(parser));
        database.open();
        // The whole list in one pass, no key snapshot: nothing here moves
        // back and forth in it.
        ListStream rows(database.connection(), listStatement(filter));
        QFile out;
        // A QFile on stdout writes the encoded bytes as they are, bypassing a text stream.
        out.open(stdout, QIODevice::WriteOnly);
        // 1 << 16 is 65536 bytes. The buffer reserves twice that, so the line that crosses the
        // threshold fits without a reallocation.
        constexpr qsizetype chunk = 1 << 16;
        QByteArray buffer;
        buffer.reserve(2 * chunk);
        TestRow row;
        QString shownDateTime;
        while (rows.next(row, shownDateTime)) {
            appendTestLine(buffer, row, shownDateTime);
            // Each write carries at least 65536 bytes; only the final write is smaller.
            if (buffer.size() >= chunk) {
                out.write(buffer);
                buffer.resize(0); // keeps the capacity
            }
        }
        // The remainder, which is empty when the row count or bytes ended exactly on a flush.
        out.write(buffer);
    } catch (const DatabaseError &e) {
        err << workplace::message(e) << '\n';
        return 1;
    }
    return 0;
}

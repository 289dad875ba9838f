#include "BadArguments.h"
#include "DatabaseOption.h"
#include "Commands.h"
#include "FilteredList.h"
#include "TestLine.h"

#include "database/DatabaseError.h"
#include "database/ListStatement.h"

#include "FilterOptions.h"

#include <QCommandLineParser>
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
        = QStringLiteral("Использование: promilog-cli list [--db FILE] [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD]\n");
    if (!parser.parse(QStringList{QStringLiteral("list")} + args) || !parser.positionalArguments().isEmpty()) {
        return badArguments(parser, usage);
    }
    FilterState filter;
    if (!filterOptions.read(parser, filter, err))
        return 1;

    try {
        FilteredList listed(dbOption.path(parser), filter);
        const ListQuery &list = listed.list;
        QTextStream out(stdout);
        for (int i = 0; i < list.recordCount(); ++i)
            writeTestLine(out, list.row(i));
    } catch (const DatabaseError &e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}

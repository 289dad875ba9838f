/*
 * Implements export. It takes --db, the filter options and one OUT path, and opens a Session's
 * list with the filter. When the list has rows, it closes the list and exports the filtered tests
 * to OUT. The outcome's message goes to stdout on success and to stderr otherwise, with exit 0 or
 * 1.
 */
#include "BadArguments.h"
#include "DatabaseOption.h"
#include "Commands.h"

#include "database/DatabaseError.h"
#include "database/Exchange.h"
#include "database/ListStatement.h"
#include "workplace/DatabaseWording.h"
#include "workplace/Session.h"

#include "FilterOptions.h"

#include <QCommandLineParser>
#include <QTextStream>

int exportCommand(const QStringList &args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    const DatabaseOption dbOption;
    dbOption.addTo(parser);
    const FilterOptions filterOptions;
    filterOptions.addTo(parser);
    const QString usage = QStringLiteral(
        "Использование: promilog-cli export [--db FILE|URI] [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD] OUT\n");
    if (!parser.parse(QStringList{QStringLiteral("export")} + args) || parser.positionalArguments().size() != 1) {
        return badArguments(parser, usage);
    }
    FilterState filter;
    // Unlike list and stats, a bad filter here also repeats the usage.
    if (!filterOptions.read(parser, filter, err)) {
        err << usage;
        return 1;
    }

    try {
        // Like the window: nothing is exported when the list would be empty.
        workplace::Session session(dbOption.text(parser));
        session.openList(filter);
        if (session.list().recordCount() == 0) {
            err << workplace::noDataText() << '\n';
            return 1;
        }
        // The list served only the check for an empty result and is closed before the export reads
        // the same filter.
        session.list().close();
        const ExchangeOutcome outcome
            = exchange::exportTests(session.database(), filter, parser.positionalArguments().constFirst());
        QTextStream(outcome.succeeded() ? stdout : stderr) << workplace::message(outcome) << '\n';
        return outcome.succeeded() ? 0 : 1;
    } catch (const DatabaseError &e) {
        err << workplace::message(e) << '\n';
        return 1;
    }
}

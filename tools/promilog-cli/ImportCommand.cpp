/*
 * Implements import: opens the database from --db or the default and imports the tests in the
 * single IN file. The outcome's message goes to stdout on success and to stderr otherwise.
 */
#include "BadArguments.h"
#include "DatabaseOption.h"
#include "Commands.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/Exchange.h"
#include "workplace/DatabaseWording.h"

#include <QCommandLineParser>
#include <QTextStream>

int importCommand(const QStringList &args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    const DatabaseOption dbOption;
    dbOption.addTo(parser);
    if (!parser.parse(QStringList{QStringLiteral("import")} + args) || parser.positionalArguments().size() != 1) {
        return badArguments(parser, QStringLiteral("Использование: promilog-cli import [--db FILE|URI] IN\n"));
    }
    try {
        Database database(dbOption.text(parser));
        database.open();
        const ExchangeOutcome outcome = exchange::importTests(database, parser.positionalArguments().constFirst());
        // Exit 0 only when the outcome succeeded. A DatabaseError thrown while opening or
        // importing also gives 1.
        QTextStream(outcome.succeeded() ? stdout : stderr) << workplace::message(outcome) << '\n';
        return outcome.succeeded() ? 0 : 1;
    } catch (const DatabaseError &e) {
        err << workplace::message(e) << '\n';
        return 1;
    }
}

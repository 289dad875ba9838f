#include "BadArguments.h"
#include "Commands.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/Exchange.h"

#include <QCommandLineParser>
#include <QTextStream>

int importCommand(const QStringList &args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    const QCommandLineOption dbOption(QStringLiteral("db"), QString(), QStringLiteral("FILE"));
    parser.addOption(dbOption);
    if (!parser.parse(QStringList{QStringLiteral("import")} + args) || parser.positionalArguments().size() != 1
        || !parser.isSet(dbOption)) {
        return badArguments(parser, QStringLiteral("Использование: promilog-cli import --db FILE IN\n"));
    }
    try {
        Database database(parser.value(dbOption));
        database.open();
        const ExchangeOutcome outcome = exchange::importTests(database, parser.positionalArguments().constFirst());
        QTextStream(outcome.succeeded() ? stdout : stderr) << outcome.text << '\n';
        return outcome.succeeded() ? 0 : 1;
    } catch (const DatabaseError &e) {
        err << e.message() << '\n';
        return 1;
    }
}

#include "Commands.h"

#include "database/Database.h"
#include "database/DatabaseError.h"

#include <QTextStream>

int createDbCommand(const QStringList &args)
{
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "Использование: promilog-cli create-db FILE|URI\n";
        return 1;
    }
    try {
        Database::create(args[0]);
    } catch (const DatabaseError &e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}

/*
 * Implements create-db: takes exactly one FILE or URI, creates the database there, and turns a
 * DatabaseError into a worded message with exit 1.
 */
#include "Commands.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "workplace/DatabaseWording.h"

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
        err << workplace::message(e) << '\n';
        return 1;
    }
    return 0;
}

#pragma once

#include "database/DatabaseError.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

class StoreLocation;
typedef struct pg_conn PGconn;

// The server side of Database: a connection through Qt's PostgreSQL driver,
// whose libpq connection the fast paths (the key snapshot, storing) use
// directly, as the file store's use SQLite's.
namespace serverconnection {

// Adds and opens the connection `connectionName` and checks that the
// database holds table Tests with its columns (unless `forCreate`). Leaves
// no connection behind when it throws DatabaseError.
void open(const StoreLocation &location, const QString &connectionName, bool forCreate = false);
// The channel a server store's writers notify on when they commit tests
// stored or deleted, so that other workplaces read their lists afresh.
extern const char *const changesChannel;
// The statement that notifies, run inside the writing transaction so that
// the notice goes out with the commit.
extern const char *const notifyChanges;
// Listens on the channel through the open connection; `changed` runs when
// another connection's notice arrives.
void listen(const QSqlDatabase &connection, const std::function<void()> &changed);
// True for a connection to a server store.
bool isServer(const QSqlDatabase &connection);
// False once the server has gone (restarted, network lost): the next open()
// connects afresh.
bool isAlive(const QSqlDatabase &connection);
// Creates table Tests and its indexes in an empty database of the server,
// all or nothing; refuses a database that holds Tests. Throws DatabaseError.
void create(const StoreLocation &location);

// The libpq connection under an open connection; throws DatabaseError when
// there is none.
PGconn *handle(const QSqlDatabase &connection);
// A failed statement: a lost connection (naming the server) or, while the
// connection holds, a statement the server refused; both with its own text.
DatabaseError failure(const QSqlDatabase &connection, const QString &serverText);

} // namespace serverconnection

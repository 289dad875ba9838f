#pragma once

#include "database/DatabaseError.h"

#include <QSqlDatabase>

struct sqlite3;

// The SQLite connection under an open QSQLITE connection, for the few reads
// that must go at the speed of the C interface (the list's key snapshot).
sqlite3 *sqliteHandle(const QSqlDatabase &connection);

// The connection's last error, with the engine's own words.
DatabaseError sqliteError(sqlite3 *db);

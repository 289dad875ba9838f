#pragma once

#include <QSqlDatabase>

struct sqlite3;

// The SQLite connection under an open QSQLITE connection, for the few reads
// that must go at the speed of the C interface (the list's key snapshot).
sqlite3 *sqliteHandle(const QSqlDatabase &connection);

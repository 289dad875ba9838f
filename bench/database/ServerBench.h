#pragma once

#include <QString>

#include <vector>

class PostgresServer;
typedef struct pg_conn PGconn;

// What the benchmarks of the server store share: a private server filled
// with the same tests as the file benchmarks' database, plain libpq for the
// baselines, and figures over several rounds.
namespace serverbench {

// Creates database `name` with table Tests (the program's schema) on
// `server`, which must have started, and copies in `tests` rows of the file benchmarks' database with
// COPY; returns its URI. Exits on an error.
QString fillDatabase(PostgresServer &server, const QString &name, int tests);

// A libpq connection for a baseline; exits on an error.
PGconn *connectPlain(const QString &uri);
// Runs a statement that must succeed; exits on an error.
void execPlain(PGconn *conn, const char *sql);

double median(std::vector<double> values);
double best(const std::vector<double> &values);

// One line: the medians, their ratio against `limit`, and the best of each.
void printRounds(const char *what, const std::vector<double> &measured, const char *against,
                 const std::vector<double> &baseline, double limit);

} // namespace serverbench

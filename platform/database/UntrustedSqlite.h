#pragma once

#include "database/TestRowStream.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QString>

#include <chrono>

struct sqlite3;

// SQLite exchange files come from strangers. A file's schema can hold views
// that never finish, triggers and functions in places where our statements
// would run them, and values of any size; these keep reading one to a plain
// table within a time budget.
namespace untrusted {

using namespace std::chrono_literals;

// Reading a real exchange file takes seconds; this is far beyond that.
inline constexpr std::chrono::milliseconds DefaultBudget = 120s;

// Opens the file read-only on a connection of its own and checks that
// TestsExport is an ordinary table holding the six data columns of Tests.
// Throws DatabaseError otherwise, or when the file is no readable database.
void checkExchangeFile(const QString &path, std::chrono::milliseconds budget = DefaultBudget);

// The same checks, then every row of TestsExport to `sink` under the
// protections of a Guard, the file read-only; Counter comes as a null.
// Throws DatabaseError.
void readExchangeRows(const QString &path, const RowSink &sink, std::chrono::milliseconds budget = DefaultBudget);

// While it lives, the connection does not trust the schemas of the files it
// reads (no functions with side effects from views or triggers, defensive
// mode), refuses values larger than any test, and stops any statement once
// the budget is spent. The earlier settings come back afterwards.
class Guard {
public:
    explicit Guard(const QSqlDatabase &connection, std::chrono::milliseconds budget = DefaultBudget);
    ~Guard();
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

private:
    sqlite3 *db_;
    QDeadlineTimer deadline_;
    int trustedSchema_ = 1;
    int defensive_ = 0;
    int maxLength_ = 0;
};

} // namespace untrusted

/*
 * Finds the Counters of a list's rows whose shown text matches a TextSearch. In a file the search
 * runs inside SQLite: SearchScope registers a scalar function that renders each row's shown fields
 * as the grid does and tests them, plus a progress handler that interrupts the statement when
 * keepSearching says no. Both are removed when the scope ends. On a server the rows are streamed
 * and rowMatches compares them here. Either way the keys come back sorted, or nullopt when the
 * search was stopped.
 */
#include "database/ListSearch.h"

#include "clock/WallClock.h"
#include "database/JetTranslator.h"
#include "database/ListStream.h"
#include "database/ServerConnection.h"
#include "database/SqliteHandle.h"
#include "database/SqliteValues.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

using testcolumns::ShownField;

const char *const functionName = "promilog_shows";
// Virtual-machine steps, or rows read from a server, between two looks at
// whether to go on.
constexpr int stepsPerLook = 1000;
constexpr int rowsPerLook = 1000;

// What the list shows of a stored value: the same texts the grid draws.
QString shownValue(sqlite3_value *value, ShownField field)
{
    switch (field) {
    case ShownField::SerialNo: return QString::number(sqlitevalues::integer(value));
    case ShownField::DateTime: return WallClock::shownFromStored(sqlitevalues::bytes(value));
    default: return sqlitevalues::text(value);
    }
}

// promilog_shows(DeviceID, SerialNo, DateTime, AlcoholContent, TestMode)
void shows(sqlite3_context *context, int, sqlite3_value **values)
{
    // The search passed as user data when the function was registered; it lives as long as the
    // SearchScope that registered it.
    const auto &search = *static_cast<const TextSearch *>(sqlite3_user_data(context));
    bool found = false;
    // values[i] is read as ShownField(i), so the argument order in matchingKeys' SQL must follow
    // the enum's order. The loop stops at the first field that matches.
    for (int i = 0; i < testcolumns::shownFieldCount && !found; ++i) {
        const auto field = ShownField(i);
        if (!search.field || *search.field == field)
            found = textMatches(shownValue(values[i], field), search);
    }
    sqlite3_result_int(context, found ? 1 : 0);
}

int look(void *keepSearching)
{
    // A nonzero return makes SQLite interrupt the running statement, which then ends with
    // SQLITE_INTERRUPT.
    return (*static_cast<const KeepSearching *>(keepSearching))() ? 0 : 1;
}

// The function and the progress handler belong to one search.
class SearchScope {
public:
    SearchScope(sqlite3 *db, const TextSearch &search, const KeepSearching &keepSearching)
        : db_(db)
    {
        // The TextSearch pointer is only read through a const pointer in shows, hence the
        // const_cast.
        if (sqlite3_create_function_v2(db, functionName, testcolumns::shownFieldCount,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, const_cast<TextSearch *>(&search), shows,
                                       nullptr, nullptr, nullptr)
            != SQLITE_OK)
            throw sqliteError(db);
        // With an empty callback no handler is set and the query always runs to its end.
        if (keepSearching)
            sqlite3_progress_handler(db, stepsPerLook, look, const_cast<KeepSearching *>(&keepSearching));
    }
    ~SearchScope()
    {
        // Registering the name again with no implementation deletes the function, so no later
        // statement can call into a search that is gone.
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        sqlite3_create_function_v2(db_, functionName, testcolumns::shownFieldCount, SQLITE_UTF8, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    }
    SearchScope(const SearchScope &) = delete;
    SearchScope &operator=(const SearchScope &) = delete;

private:
    sqlite3 *db_;
};

// On a server the list's filter picks the rows and their shown texts are
// compared here, as the grid shows them: the server knows nothing of the
// local date format.
std::optional<std::vector<qint64>> streamedMatches(const QSqlDatabase &connection, const QString &jetStatement,
                                                   const TextSearch &search, const KeepSearching &keepSearching)
{
    std::vector<qint64> keys;
    ListStream rows(connection, jetStatement, 0, jet::RowOrder::Any);
    TestRow row;
    // seen starts at 1, so keepSearching is first asked after the 1000th row, then after every
    // further 1000.
    for (qint64 seen = 1; rows.next(row); ++seen) {
        if (keepSearching && seen % rowsPerLook == 0 && !keepSearching())
            return std::nullopt;
        if (rowMatches(row, search))
            keys.push_back(row.counter);
    }
    // The rows come in any order, so sorting keeps the ascending order matchingKeys promises.
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

bool textMatches(QStringView shown, const TextSearch &search)
{
    switch (search.match) {
    case TextSearch::Match::WholeField: return shown.compare(search.text, search.caseSensitivity) == 0;
    case TextSearch::Match::FromStart: return shown.startsWith(search.text, search.caseSensitivity);
    // AnyPart leaves the switch and is handled by contains below.
    case TextSearch::Match::AnyPart: break;
    }
    return shown.contains(search.text, search.caseSensitivity);
}

bool rowMatches(const TestRow &row, const TextSearch &search)
{
    for (int i = 0; i < testcolumns::shownFieldCount; ++i) {
        const auto field = ShownField(i);
        if ((!search.field || *search.field == field) && textMatches(testcolumns::shownText(row, field), search))
            return true;
    }
    return false;
}

std::optional<std::vector<qint64>> matchingKeys(const QSqlDatabase &connection, const QString &jetStatement,
                                                const TextSearch &search, const KeepSearching &keepSearching)
{
    std::vector<qint64> keys;
    // An empty text matches nothing: no query runs, and the result is an empty list, not nullopt.
    if (search.text.isEmpty())
        return keys;
    if (serverconnection::isServer(connection))
        return streamedMatches(connection, jetStatement, search, keepSearching);
    // The list's order decides nothing here: which rows match is the same in
    // any order, and the table read in its own order is the quickest.
    const QString rows = jet::columnSelect(jetStatement, testcolumns::columnNames(), jet::RowOrder::Any);
    // The list's own filter picks the rows inside; the outer WHERE keeps those for which the
    // registered function returns 1.
    const QByteArray sql = QStringLiteral("SELECT Counter FROM (%1) WHERE %2(DeviceID, SerialNo, DateTime,"
                                          " AlcoholContent, TestMode)")
                               .arg(rows, QLatin1String(functionName))
                               .toUtf8();
    sqlite3 *db = sqliteHandle(connection);
    // Made before the statement is prepared, so the function exists when the SQL naming it is
    // compiled; it is removed only after the statement is finalized below.
    const SearchScope scope(db, search, keepSearching);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
        throw sqliteError(db);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(statement, 0));
    // Read before finalize, while the connection still holds the message of the failed step.
    const DatabaseError error = sqliteError(db);
    sqlite3_finalize(statement);
    // An interrupt comes from the progress handler, so it means the search was stopped rather than
    // failed.
    if (rc == SQLITE_INTERRUPT)
        return std::nullopt;
    if (rc != SQLITE_DONE)
        throw error;
    std::sort(keys.begin(), keys.end());
    return keys;
}

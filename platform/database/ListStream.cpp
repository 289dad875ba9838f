/*
 * Reads list rows through one of two sources chosen by the connection's driver: SqliteSource,
 * defined here, or the one serverListSource makes. next drives the source in a fixed order: step
 * to the row, read its plain fields, then read the stored date-time and convert it either to a
 * WallClock or only to its shown text.
 */
#include "database/ListStream.h"

#include "clock/WallClock.h"
#include "database/DatabaseError.h"
#include "database/JetTranslator.h"
#include "database/ServerConnection.h"
#include "database/ServerReads.h"
#include "database/SqliteHandle.h"
#include "database/SqliteValues.h"
#include "database/TestRowColumns.h"
#include "database/TestsTable.h"

#include <sqlite3.h>

namespace {

sqlite3_value *column(sqlite3_stmt *statement, int index)
{
    return sqlite3_column_value(statement, index);
}

class SqliteSource final : public ListStream::Source {
public:
    SqliteSource(const QSqlDatabase &connection, const QString &jetStatement, qint64 offset, jet::RowOrder order)
        : db_(sqliteHandle(connection))
    {
        // The offset and row order go into the SQL that columnSelect builds, so the first step
        // already lands on the requested row.
        const QByteArray sql = jet::columnSelect(jetStatement, testcolumns::columnNames(), order, offset).toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &statement_, nullptr) != SQLITE_OK)
            throw sqliteError(db_);
    }
    ~SqliteSource() override { sqlite3_finalize(statement_); }

    bool step() override
    {
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_DONE)
            return false;
        // Any code other than ROW or DONE becomes a DatabaseError carrying the connection's
        // current message.
        if (rc != SQLITE_ROW)
            throw sqliteError(db_);
        return true;
    }

    void readPlainFields(TestRow &row) override
    {
        row.counter = sqlite3_column_int64(statement_, teststable::Counter);
        row.deviceId = sqlitevalues::text(column(statement_, teststable::DeviceID));
        row.serialNo = sqlitevalues::integer(column(statement_, teststable::SerialNo));
        row.alcoholContent = sqlitevalues::text(column(statement_, teststable::AlcoholContent));
        row.resultCode = sqlitevalues::integer(column(statement_, teststable::ResultCode));
        row.testMode = sqlitevalues::text(column(statement_, teststable::TestMode));
    }

    QByteArrayView storedDateTime() override
    {
        // Read before the next step, as next does, while the column's value is current.
        return sqlitevalues::bytes(column(statement_, teststable::DateTime));
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *statement_ = nullptr;
};

} // namespace

ListStream::ListStream(const QSqlDatabase &connection, const QString &jetStatement, qint64 offset,
                       jet::RowOrder order)
    : source_(serverconnection::isServer(connection)
                  ? serverListSource(connection, jetStatement, offset, order)
                  : std::make_unique<SqliteSource>(connection, jetStatement, offset, order))
{
}

ListStream::~ListStream() = default;

bool ListStream::next(TestRow &row)
{
    if (!source_->step())
        return false;
    source_->readPlainFields(row);
    row.dateTime = WallClock::fromStoredText(source_->storedDateTime());
    return true;
}

bool ListStream::next(TestRow &row, QString &shownDateTime)
{
    if (!source_->step())
        return false;
    source_->readPlainFields(row);
    // Reset to an invalid WallClock so that a reused row never keeps the date-time of an earlier
    // one.
    row.dateTime = WallClock();
    shownDateTime = WallClock::shownFromStored(source_->storedDateTime());
    return true;
}

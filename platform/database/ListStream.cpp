#include "database/ListStream.h"

#include "clock/WallClock.h"
#include "database/DatabaseError.h"
#include "database/JetTranslator.h"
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

} // namespace

ListStream::ListStream(const QSqlDatabase &connection, const QString &jetStatement, qint64 offset)
    : db_(sqliteHandle(connection))
{
    const QByteArray sql = jet::columnSelect(jetStatement, testcolumns::columnNames(), jet::RowOrder::Kept, offset).toUtf8();
    if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &statement_, nullptr) != SQLITE_OK)
        throw sqliteError(db_);
}

ListStream::~ListStream()
{
    sqlite3_finalize(statement_);
}

bool ListStream::step()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        throw sqliteError(db_);
    return true;
}

void ListStream::readPlainFields(TestRow &row)
{
    row.counter = sqlite3_column_int64(statement_, teststable::Counter);
    row.deviceId = sqlitevalues::text(column(statement_, teststable::DeviceID));
    row.serialNo = sqlitevalues::integer(column(statement_, teststable::SerialNo));
    row.alcoholContent = sqlitevalues::text(column(statement_, teststable::AlcoholContent));
    row.resultCode = sqlitevalues::integer(column(statement_, teststable::ResultCode));
    row.testMode = sqlitevalues::text(column(statement_, teststable::TestMode));
}

bool ListStream::next(TestRow &row)
{
    if (!step())
        return false;
    readPlainFields(row);
    row.dateTime = WallClock::fromStoredText(sqlitevalues::bytes(column(statement_, teststable::DateTime)));
    return true;
}

bool ListStream::next(TestRow &row, QString &shownDateTime)
{
    if (!step())
        return false;
    readPlainFields(row);
    row.dateTime = WallClock();
    shownDateTime = WallClock::shownFromStored(sqlitevalues::bytes(column(statement_, teststable::DateTime)));
    return true;
}

#include "database/Exchange.h"

#include "database/AccessReader.h"
#include "database/AccessTestsExport.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/ExchangeStatements.h"
#include "database/ExportTarget.h"
#include "database/ScratchQuery.h"
#include "database/ServerTransfer.h"
#include "database/SqliteHandle.h"
#include "database/SqliteRows.h"
#include "database/UntrustedSqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

#include <functional>

namespace {

bool isOpenDatabase(const Database &database, const QString &fileName)
{
    const QString target = QFileInfo(fileName).canonicalFilePath();
    return !target.isEmpty() && target == QFileInfo(database.path()).canonicalFilePath();
}

void dropScratchTable(ScratchQuery &scratch)
{
    try {
        scratch.execute(dropScratchStatement());
    } catch (const DatabaseError &) {
        // Normally there is no table to drop.
    }
}

// A real Access file cannot be attached, nor can another store's rows; they
// go into the scratch table here instead.
qint64 fillScratchTable(Database &database, const RowSource &source)
{
    database.open();
    return sqliterows::write(sqliteHandle(database.connection()), scratchTableName, teststable::carriedColumns(),
                             source);
}

// The rows of a file handed in for import: an exchange file or a real
// Access file's TestsExport.
RowSource importedFileRows(const QString &fileName)
{
    switch (detectFileKind(fileName)) {
    case ExchangeFileKind::Sqlite:
        return [fileName](const RowSink &sink) { untrusted::readExchangeRows(fileName, sink); };
    case ExchangeFileKind::Jet3:
    case ExchangeFileKind::Jet4:
        return importedRowSource(AccessReader(fileName).readTable(QStringLiteral("TestsExport")));
    case ExchangeFileKind::Unknown:
        break;
    }
    throw DatabaseError(DatabaseError::Kind::UnknownFileFormat, {.path = fileName});
}

// On a file store: the import's steps around the filling of the scratch
// table, which returns the number of rows read. Throws DatabaseError; the
// scratch table is gone afterwards whatever happened.
TransferCounts appendThroughScratch(Database &database, const std::function<qint64(ScratchQuery &)> &fillScratch)
{
    ScratchQuery scratch(database);
    dropScratchTable(scratch);
    TransferCounts counts;
    try {
        counts.read = fillScratch(scratch);
        counts.added = scratch.execute(appendStatement());
    } catch (const DatabaseError &) {
        dropScratchTable(scratch);
        throw;
    }
    dropScratchTable(scratch);
    return counts;
}

// An import as the operator sees it: the counts, or a failure with nothing
// added.
ExchangeOutcome runImport(const std::function<TransferCounts()> &append)
{
    ExchangeOutcome outcome;
    outcome.status = ExchangeOutcome::Status::ImportFailed;
    try {
        const TransferCounts counts = append();
        outcome.read = int(counts.read);
        outcome.added = int(counts.added);
    } catch (const DatabaseError &) {
        return outcome;
    }
    outcome.status = ExchangeOutcome::Status::Imported;
    return outcome;
}

// The filtered tests of a server store into the new exchange file.
qint64 exportFromServer(Database &database, const FilterState &filter, const QString &fileName)
{
    database.open();
    sqlite3 *file = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(fileName).constData(), &file, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const DatabaseError error = sqliteError(file);
        sqlite3_close(file);
        throw error;
    }
    try {
        const qint64 written
            = sqliterows::write(file, exchangeTableName, teststable::columns(), [&](const RowSink &sink) {
                  servertransfer::readRows(database.connection(), exportedRowsStatement(filter), sink);
              });
        sqlite3_close(file);
        return written;
    } catch (...) {
        sqlite3_close(file);
        throw;
    }
}

} // namespace

namespace exchange {

void createExchangeFile(const QString &fileName)
{
    const QString connectionName = QStringLiteral("exchange-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool created = false;
    QString message;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        file.setDatabaseName(fileName);
        if (file.open()) {
            // SQLite writes nothing until something changes; give the file
            // its header now so it is recognisable even while empty.
            QSqlQuery query(file);
            created = query.exec(QStringLiteral("PRAGMA user_version = 1"));
            if (!created)
                message = query.lastError().text();
            file.close();
        } else {
            message = file.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (!created) {
        QFile::remove(fileName);
        throw DatabaseError(DatabaseError::Kind::CreateFailed, {.path = fileName, .detail = message});
    }
}

ExchangeOutcome exportTests(Database &database, const FilterState &filter, const QString &fileName)
{
    ExchangeOutcome outcome;
    // Deleting the open database would succeed on Linux and lose every test.
    if (isOpenDatabase(database, fileName) || !mayReplaceExportTarget(fileName)
        || (QFileInfo::exists(fileName) && !QFile::remove(fileName))) {
        outcome.status = ExchangeOutcome::Status::CannotCreate;
        return outcome;
    }
    try {
        createExchangeFile(fileName);
    } catch (const DatabaseError &) {
        outcome.status = ExchangeOutcome::Status::CannotCreate;
        return outcome;
    }
    try {
        if (database.location().isServer()) {
            outcome.read = int(exportFromServer(database, filter, fileName));
        } else {
            ScratchQuery scratch(database);
            outcome.read = scratch.execute(exportStatement(fileName, filter));
        }
    } catch (const DatabaseError &error) {
        QFile::remove(fileName);
        outcome.status = ExchangeOutcome::Status::ExportFailed;
        outcome.failure = error;
        return outcome;
    }
    outcome.status = ExchangeOutcome::Status::Exported;
    return outcome;
}

ExchangeOutcome importTests(Database &database, const QString &fileName)
{
    // Attaching the open database to itself could only fail or duplicate rows.
    if (isOpenDatabase(database, fileName)) {
        return ExchangeOutcome{};
    }
    if (database.location().isServer())
        return runImport([&] { return appendNew(database, importedFileRows(fileName)); });
    return runImport([&] {
        return appendThroughScratch(database, [&](ScratchQuery &scratch) -> qint64 {
            switch (detectFileKind(fileName)) {
            case ExchangeFileKind::Sqlite: {
                untrusted::checkExchangeFile(fileName);
                database.open();
                const untrusted::Guard guard(database.connection());
                return scratch.execute(importStatement(fileName));
            }
            case ExchangeFileKind::Jet3:
            case ExchangeFileKind::Jet4:
                return fillScratchTable(database, importedFileRows(fileName));
            case ExchangeFileKind::Unknown:
                break;
            }
            throw DatabaseError(DatabaseError::Kind::UnknownFileFormat, {.path = fileName});
        });
    });
}

ExchangeOutcome importAccessTable(Database &database, const AccessTable &testsExport)
{
    return runImport([&] { return appendNew(database, importedRowSource(testsExport)); });
}

TransferCounts appendNew(Database &database, const RowSource &source)
{
    if (database.location().isServer())
        return servertransfer::appendRows(database, source);
    return appendThroughScratch(database, [&](ScratchQuery &) { return fillScratchTable(database, source); });
}

} // namespace exchange

#include "database/Exchange.h"

#include "database/AccessReader.h"
#include "database/AccessTestsExport.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/ExchangeStatements.h"
#include "database/ExportTarget.h"
#include "database/ScratchQuery.h"
#include "database/SqlDialect.h"
#include "database/UntrustedSqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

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

// A real Access file cannot be attached; its rows, once read, go into the
// scratch table here instead.
int fillScratchTable(Database &database, const QList<QVariantList> &rows)
{
    const SqlDialect &dialect = sqliteDialect();
    QSqlDatabase connection = database.connection();
    QSqlQuery query(connection);
    if (!query.exec(dialect.createTable(scratchTableName, teststable::carriedColumns(), SqlDialect::TableRole::Carrier)))
        throw statementFailed(query.lastError());
    if (!connection.transaction())
        throw statementFailed(connection.lastError());
    if (!query.prepare(dialect.insert(scratchTableName, teststable::carriedColumns()))) {
        connection.rollback();
        throw statementFailed(query.lastError());
    }
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i)
            query.bindValue(i, row.at(i));
        if (!query.exec()) {
            const QSqlError error = query.lastError();
            connection.rollback();
            throw statementFailed(error);
        }
    }
    if (!connection.commit())
        throw statementFailed(connection.lastError());
    return int(rows.size());
}

// The import's steps around the filling of the scratch table, which returns
// the number of rows read.
ExchangeOutcome runImport(Database &database, const std::function<int(ScratchQuery &)> &fillScratch)
{
    ExchangeOutcome outcome;
    outcome.status = ExchangeOutcome::Status::ImportFailed;
    ScratchQuery scratch(database);
    dropScratchTable(scratch);
    try {
        outcome.read = fillScratch(scratch);
        outcome.added = scratch.execute(appendStatement());
    } catch (const DatabaseError &) {
        dropScratchTable(scratch);
        outcome.read = 0;
        outcome.added = 0;
        return outcome;
    }
    dropScratchTable(scratch);
    outcome.status = ExchangeOutcome::Status::Imported;
    return outcome;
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
        ScratchQuery scratch(database);
        outcome.read = scratch.execute(exportStatement(fileName, filter));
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
    return runImport(database, [&](ScratchQuery &scratch) {
        switch (detectFileKind(fileName)) {
        case ExchangeFileKind::Sqlite: {
            untrusted::checkExchangeFile(fileName);
            database.open();
            const untrusted::Guard guard(database.connection());
            return scratch.execute(importStatement(fileName));
        }
        case ExchangeFileKind::Jet3:
        case ExchangeFileKind::Jet4:
            return fillScratchTable(database, importedRows(AccessReader(fileName).readTable(QStringLiteral("TestsExport"))));
        case ExchangeFileKind::Unknown:
            break;
        }
        throw DatabaseError(DatabaseError::Kind::UnknownFileFormat, {.path = fileName});
    });
}

ExchangeOutcome importAccessTable(Database &database, const AccessTable &testsExport)
{
    return runImport(database, [&](ScratchQuery &) { return fillScratchTable(database, importedRows(testsExport)); });
}

} // namespace exchange

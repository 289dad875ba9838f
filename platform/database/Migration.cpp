/*
 * Reads every test of a source and feeds the rows to exchange::appendNew, which decides what the
 * target takes. readFrom picks the reader: a server store, or, by the file's detected kind, an
 * SQLite store, an SQLite exchange file or an Access file. Each reader pushes rows one by one into
 * the sink; migrate wraps that sink to report progress.
 */
#include "database/Migration.h"

#include "database/AccessReader.h"
#include "database/AccessTestsExport.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/Exchange.h"
#include "database/ServerTransfer.h"
#include "database/SqlDialect.h"
#include "database/SqliteHandle.h"
#include "database/SqliteRows.h"
#include "database/UntrustedSqlite.h"

#include <QFileInfo>

namespace migration {

namespace {

// How often progress is told, in rows.
constexpr qint64 progressStep = 100000;

// Every test of a store, read on its own connection.
void readStore(Database &store, const RowSink &sink)
{
    store.open();
    if (store.location().isServer())
        servertransfer::readRows(store.connection(), QStringLiteral("Select Tests.* From Tests"), sink);
    else
        sqliterows::read(sqliteHandle(store.connection()), sqliteDialect().selectAll(), sink);
}

// An Access file's table Tests, or else its TestsExport, as rows.
void readAccessFile(const QString &path, const RowSink &sink)
{
    const AccessReader reader(path);
    QString table;
    // Tests is preferred; TestsExport is looked for only when Tests is absent.
    for (const QString &name : {QStringLiteral("Tests"), QStringLiteral("TestsExport")}) {
        if (reader.hasTable(name)) {
            table = name;
            break;
        }
    }
    if (table.isEmpty())
        throw DatabaseError(DatabaseError::Kind::NoTestsToMove, {.path = path});
    importedRowSource(reader.readTable(table))(sink);
}

// An SQLite file: a store when it holds Tests, else an exchange file.
void readSqliteFile(const StoreLocation &from, const RowSink &sink)
{
    Database store(from);
    try {
        // A file that fails to open only for lack of a Tests table is tried as an exchange file;
        // any other open error passes on unchanged.
        store.open();
    } catch (const DatabaseError &error) {
        if (error.kind() != DatabaseError::Kind::NoTestsTable)
            throw;
        try {
            untrusted::readExchangeRows(from.path(), sink);
        } catch (const DatabaseError &unfit) {
            // An SQLite file with neither table is reported the same way as an Access file without
            // either.
            if (unfit.kind() == DatabaseError::Kind::NoExportTable)
                throw DatabaseError(DatabaseError::Kind::NoTestsToMove, {.path = from.path()});
            throw;
        }
        return;
    }
    readStore(store, sink);
}

void readFrom(const StoreLocation &from, const RowSink &sink)
{
    if (from.isServer()) {
        Database store(from);
        readStore(store, sink);
        return;
    }
    const QString path = from.path();
    // Checked before the kind is detected, so a missing path reports NamedFileMissing rather than
    // an unknown format.
    if (!QFileInfo(path).isFile())
        throw DatabaseError(DatabaseError::Kind::NamedFileMissing, {.path = path});
    switch (detectFileKind(path)) {
    case ExchangeFileKind::Sqlite:
        readSqliteFile(from, sink);
        return;
    case ExchangeFileKind::Jet3:
    case ExchangeFileKind::Jet4:
        readAccessFile(path, sink);
        return;
    case ExchangeFileKind::Unknown:
        break;
    }
    throw DatabaseError(DatabaseError::Kind::UnknownFileFormat, {.path = path});
}

} // namespace

TransferCounts migrate(const StoreLocation &from, Database &to, const Progress &progress)
{
    return exchange::appendNew(to, [&](const RowSink &sink) {
        qint64 read = 0;
        readFrom(from, [&](const QVariantList &row) {
            sink(row);
            // With a callback given, it is told after rows 100000, 200000 and so on; the count
            // covers every row read, whether or not it is added.
            if (progress && ++read % progressStep == 0)
                progress(read);
        });
    });
}

} // namespace migration

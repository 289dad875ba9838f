#pragma once

#include "database/DatabaseError.h"
#include "database/ListStatement.h"
#include "database/TestRowStream.h"

#include <QString>

#include <optional>

class Database;
struct AccessTable;

// Moving tests between workplaces: export of the filtered tests into a new
// exchange file and import of such a file (or of a real Access file with a
// TestsExport table). Window-free, so the main window and the command line
// share it; the caller words and shows the outcome.
struct ExchangeOutcome {
    enum class Status {
        Exported,
        Imported,
        CannotCreate, // the exchange file could not be made
        ExportFailed, // the export statement failed: failure
        ImportFailed,
    };
    Status status = Status::ImportFailed;
    std::optional<DatabaseError> failure;
    int read = 0;   // rows exported, or rows read from the imported file
    int added = 0;  // rows appended by an import

    bool succeeded() const { return status == Status::Exported || status == Status::Imported; }
};

namespace exchange {

// Writes the tests that the filter selects (tests numbered 0 included) into
// a new exchange file, replacing an existing one, from a file store or a
// server. Refuses the open database itself; a failed export leaves no file
// behind.
ExchangeOutcome exportTests(Database &database, const FilterState &filter, const QString &fileName);

// Appends the tests of the file that the database does not hold yet; the
// database assigns their Counter. Nothing is added when anything fails, and
// the scratch table ExportTable is gone afterwards whatever happened.
ExchangeOutcome importTests(Database &database, const QString &fileName);

// The import of a real Access file once its TestsExport table has been read:
// the same steps and outcome as importTests().
ExchangeOutcome importAccessTable(Database &database, const AccessTable &testsExport);

// The one way tests come into a store from elsewhere (an import, a
// migration): appends the rows of `source` that the store does not hold yet,
// a row being known when one in Tests has the same SerialNo, DeviceID,
// DateTime and AlcoholContent; the store gives the new rows their Counter.
// All or nothing; a server store takes the storing lock of each instrument
// first. Throws DatabaseError.
TransferCounts appendNew(Database &database, const RowSource &source);

// A new, empty SQLite file that the export statement fills. Throws
// DatabaseError when it cannot be created.
void createExchangeFile(const QString &fileName);

} // namespace exchange

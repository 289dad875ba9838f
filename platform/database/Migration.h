#pragma once

#include "database/StoreLocation.h"
#include "database/TestRowStream.h"

#include <functional>

class Database;

// Taking every test of one store or file over into another store, with the
// import's rule for what is known already, so a second run adds nothing.
namespace migration {

// Called now and then with the number of rows read so far.
using Progress = std::function<void(qint64 read)>;

// Appends to `to` the tests of `from` that it does not hold yet. `from` is
// a store (a file or a server), an exchange file (table TestsExport), or an
// old workplace's Access file whose table Tests (or else TestsExport) has
// the columns of Tests. A file store named as `from` is held while it is
// read. All or nothing. Throws DatabaseError.
TransferCounts migrate(const StoreLocation &from, Database &to, const Progress &progress = {});

} // namespace migration

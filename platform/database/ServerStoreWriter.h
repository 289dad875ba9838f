#pragma once

#include "database/StoreWriter.h"

#include <QString>

#include <memory>

class Database;

// Storing on a server store, where several workplaces store at once.
namespace teststore {

// Each transaction first takes a lock on the instrument number, so two
// workplaces storing the same instrument look up and append one after the
// other and never store a test twice; different instruments store side by
// side.
std::unique_ptr<StoreWriter> serverWriter(Database &database, const QString &deviceId);

// The key of the lock that storing takes on an instrument, for an SQL
// expression giving the instrument number: whatever else appends tests on a
// server takes the same one.
QString instrumentLockKey(const QString &instrument);

// Throws DatabaseError when the server would not take new tests now.
void checkServerWritable(Database &database);

} // namespace teststore

#pragma once

#include "locations/Locations.h"

#include <QString>

// An installed program has no database until it first starts: it creates an
// empty one in the user's data folder then. A file that is already there,
// damaged or not, is never replaced; a portable folder is never touched.
// Returns the notice for the status bar, empty when nothing was created.
// Throws DatabaseError naming the folder or the file that could not be made.
QString createDatabaseOnFirstStart(const locations::DatabaseFile &file);

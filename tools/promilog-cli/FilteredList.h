#pragma once

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"

// The database opened and its list opened on a filter, as the main window
// lists it. Throws DatabaseError.
class FilteredList {
public:
    FilteredList(const QString &databasePath, const FilterState &filter)
        : database(databasePath), list(database)
    {
        database.open();
        list.setStatement(listStatement(filter));
        list.open();
    }

    Database database;
    ListQuery list;
};

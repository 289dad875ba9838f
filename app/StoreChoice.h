#pragma once

#include "database/StoreLocation.h"

#include <QString>

class QSettings;

// Which store the program works on, as the settings keep it: in group
// "Store", "Kind" is "File" or "Server", "File" the database file's path and
// "Server" a postgresql:// URI, never with a password. Both places are kept,
// so that switching back finds the other one as it was.
struct StoreChoice {
    bool server = false;
    QString file;
    QString uri;

    // Throws DatabaseError for a server URI that cannot be read.
    StoreLocation location() const;

    // `defaultFile` stands in for a file the settings do not name.
    static StoreChoice read(QSettings &settings, const QString &defaultFile);
    void write(QSettings &settings) const;
};

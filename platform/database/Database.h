#pragma once

#include "database/StoreLocation.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

class SqlDialect;

// The connection to the test database: an SQLite file (by tradition named
// prom.mdb) or a database on a PostgreSQL server. open() never creates the
// store. A file is held exclusively, so a second copy of the program gets a
// clear error instead of sharing it; a server is shared by every workplace.
class Database {
public:
    explicit Database(const StoreLocation &location);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Creates an empty database with table Tests and its indexes; refuses an
    // existing file, or a server database that holds Tests. Throws
    // DatabaseError.
    static void create(const StoreLocation &location);

    // Throws DatabaseError when the file is missing, not a database, damaged
    // or held by another process, or the server cannot be reached or lacks
    // table Tests. A server connection that was lost is made afresh.
    void open();
    // Connects to another store and, once that worked, lets go of this one;
    // throws DatabaseError with the present store left as it was. Whatever
    // was read from the present store (the list's keys) must be read again.
    void switchTo(const StoreLocation &location);
    void close();
    bool isOpen() const;
    const StoreLocation &location() const { return location_; }
    // The file's absolute path; empty for a server.
    QString path() const { return location_.path(); }
    QSqlDatabase connection() const;
    const SqlDialect &dialect() const;

    // Called when another workplace has stored or deleted tests on the
    // server, once its transaction is committed; the file store has no
    // other writer. Taken up by every connection made from now on.
    void setChangedElsewhere(std::function<void()> changed);

private:
    void listenForChanges();

    StoreLocation location_;
    QString connectionName_;
    std::function<void()> changedElsewhere_;
};

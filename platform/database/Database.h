#pragma once

#include <QSqlDatabase>
#include <QString>

// The connection to the test database (an SQLite file, by tradition named
// prom.mdb). open() never creates the file and holds it exclusively, so a
// second copy of the program gets a clear error instead of sharing it.
class Database {
public:
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Creates an empty database with table Tests and its indexes; refuses an
    // existing file. Throws DatabaseError.
    static void create(const QString &path);

    // Throws DatabaseError when the file is missing, not a database, damaged
    // or held by another process.
    void open();
    void close();
    bool isOpen() const;
    QString path() const { return path_; }
    QSqlDatabase connection() const;

private:
    QString path_;
    QString connectionName_;
};

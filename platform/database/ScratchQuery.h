#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>

class Database;

// Runs one-off statements written in the Jet dialect: each call takes the
// whole statement, runs it and closes again, so nothing stays open between
// operations. Opens the database first when it is not open. Throws
// DatabaseError with the database's message.
class ScratchQuery {
public:
    explicit ScratchQuery(Database &database);

    QList<QSqlRecord> open(const QString &jetStatement);
    int execute(const QString &jetStatement); // rows affected

private:
    Database &database_;
};

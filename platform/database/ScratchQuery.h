#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <functional>

class Database;
class QSqlQuery;

// Runs one-off statements written in the Jet dialect: each call takes the
// whole statement, runs it and closes again, so nothing stays open between
// operations. Opens the database first when it is not open. Throws
// DatabaseError with the database's message.
class ScratchQuery {
public:
    explicit ScratchQuery(Database &database);

    QList<QSqlRecord> open(const QString &jetStatement);
    // The same rows handed one by one to `row`, which reads them by column
    // number: no record is made per row, for statements that return
    // thousands of them.
    void forEachRow(const QString &jetStatement, const std::function<void(const QSqlQuery &row)> &row);
    int execute(const QString &jetStatement); // rows affected

private:
    Database &database_;
};

/*
 * Builds SQLite test databases and reads or changes them without the application's Database
 * object. row() and at() assemble TestRow values and timestamps. create() stores rows through the
 * application's own Database and ListQuery, while createWith() writes them with a prepared insert
 * on a separate SQLite connection. selectRaw() and execRaw() share a private helper that opens a
 * named connection only for the length of one piece of work.
 */
#include "DatabaseFixture.h"

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/SqlDialect.h"
#include "database/TestRowColumns.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace dbfixture {

// Parses the text into the row's WallClock through fromStoredText; the QDateTime overload below
// builds on this one and then replaces dateTime.
TestRow row(const QString &deviceId, int serialNo, const QString &dateTime, int resultCode, const QString &alcohol,
            const QString &mode)
{
    TestRow r;
    r.deviceId = deviceId;
    r.serialNo = serialNo;
    r.dateTime = WallClock::fromStoredText(dateTime);
    r.alcoholContent = alcohol;
    r.resultCode = resultCode;
    r.testMode = mode;
    return r;
}

TestRow row(const QString &deviceId, int serialNo, const QDateTime &when, int resultCode, const QString &alcohol,
            const QString &mode)
{
    // Reuses the text overload for every other field so the two overloads fill rows the same way;
    // whatever the empty text yields for dateTime is overwritten on the next line.
    TestRow r = row(deviceId, serialNo, QString(), resultCode, alcohol, mode);
    r.dateTime = WallClock::fromDateTime(when);
    return r;
}

QDateTime at(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Rows go through a ListQuery opened on the whole Tests table and are appended in list order; the
// query is closed before the database it runs on.
void create(const QString &path, const QList<TestRow> &rows)
{
    Database::create(path);
    Database database(path);
    database.open();
    ListQuery query(database);
    query.setStatement(QStringLiteral("Select * FROM Tests"));
    query.open();
    for (const TestRow &test : rows)
        query.append(test);
    query.close();
    database.close();
}

namespace {

// Every call uses the same connection name, so calls must not nest. The QSqlDatabase handle lives
// in its own block so no copy of it remains when removeDatabase runs; otherwise Qt logs a "still
// in use" warning, which failOnLoggedErrors would turn into a failure.
void withConnection(const QString &path, const std::function<void(QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("fixture");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // On failure QVERIFY2 returns from withConnection, so work never runs on an unopened
        // connection; the message is the driver's error text.
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

void createWith(const QString &path, const QList<TestRow> &rows)
{
    Database::create(path);
    withConnection(path, [&rows](QSqlDatabase &db) {
        // One transaction for all rows, so SQLite commits once instead of after each insert.
        db.transaction();
        QSqlQuery query(db);
        // The binds below are positional, so their order must match the column order
        // carriedColumns() returns.
        query.prepare(sqliteDialect().insert(teststable::tableName, teststable::carriedColumns()));
        for (const TestRow &r : rows) {
            query.addBindValue(r.deviceId);
            query.addBindValue(r.serialNo);
            query.addBindValue(r.dateTime.toStoredText());
            query.addBindValue(r.alcoholContent);
            query.addBindValue(r.resultCode);
            query.addBindValue(r.testMode);
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }
        db.commit();
    });
}

// Each row becomes its values' toString() joined by '|', and rows are joined by '\n'; e.g. rows
// (1,'a') and (2,'b') give "1|a\n2|b". A query with no rows gives an empty string.
QString selectRaw(const QString &path, const QString &sql)
{
    QStringList lines;
    withConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            // On failure the result is only this one line, starting with "error: ", and no rows
            // are read.
            lines = QStringList{QStringLiteral("error: ") + query.lastError().text()};
            return;
        }
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < query.record().count(); ++i)
                fields.append(query.value(i).toString());
            lines.append(fields.join(QLatin1Char('|')));
        }
    });
    return lines.join(QLatin1Char('\n'));
}

// Statements run in order on one query; the first failure returns from the lambda and skips the
// rest, with a message naming the failing SQL.
void execRaw(const QString &path, const QStringList &statements)
{
    withConnection(path, [&statements](QSqlDatabase &db) {
        QSqlQuery query(db);
        for (const QString &sql : statements)
            QVERIFY2(query.exec(sql), qPrintable(sql + QStringLiteral(": ") + query.lastError().text()));
    });
}

} // namespace dbfixture

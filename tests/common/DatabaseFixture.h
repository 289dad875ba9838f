#pragma once

#include "database/TestRow.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Test databases in temporary folders, for every test that needs one.
namespace dbfixture {

TestRow row(const QString &deviceId, int serialNo, const QString &dateTime /* yyyy-MM-dd HH:mm:ss */,
            int resultCode = 0, const QString &alcohol = QStringLiteral("0.000"),
            const QString &mode = QStringLiteral("Авто"));
TestRow row(const QString &deviceId, int serialNo, const QDateTime &when, int resultCode = 0,
            const QString &alcohol = QStringLiteral("0.000"), const QString &mode = QStringLiteral("Авто"));

QDateTime at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

// Creates the file and appends the rows in the given order through the list
// query, the way downloaded tests are stored.
void create(const QString &path, const QList<TestRow> &rows);

// Creates a database file at `path` holding `rows`, in that order, written
// straight into the file (Counter assigned by the database).
void createWith(const QString &path, const QList<TestRow> &rows);

// Runs raw SQLite statements on a file that no Database holds.
void execRaw(const QString &path, const QStringList &statements);
// The rows a raw SQLite query yields on such a file, a line each, fields
// separated by '|' (as psql's unaligned output); the error text on failure.
QString selectRaw(const QString &path, const QString &sql);

} // namespace dbfixture

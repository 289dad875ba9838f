#pragma once

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/TestRow.h"

#include <QDateTime>
#include <QList>
#include <QString>

// A test database in a temporary folder, filled through the list query the
// way downloaded tests are stored.
namespace sample {

inline TestRow row(const QString &deviceId, int serialNo, const QDateTime &when, int resultCode = 0,
                   const QString &alcohol = QStringLiteral("0.000"), const QString &mode = QStringLiteral("Авто"))
{
    TestRow test;
    test.deviceId = deviceId;
    test.serialNo = serialNo;
    test.dateTime = when;
    test.alcoholContent = alcohol;
    test.resultCode = resultCode;
    test.testMode = mode;
    return test;
}

inline QDateTime at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Creates the file and appends the rows in the given order.
inline void create(const QString &path, const QList<TestRow> &rows)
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

} // namespace sample

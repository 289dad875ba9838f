#pragma once

#include "database/TestRow.h"

#include <QList>
#include <QString>

namespace dbfixture {

TestRow row(const QString &deviceId, int serialNo, const QString &dateTime /* yyyy-MM-dd HH:mm:ss */,
            int resultCode = 0, const QString &alcohol = QStringLiteral("0.000"),
            const QString &mode = QStringLiteral("Авто"));

// Creates a database file at `path` holding `rows`, in that order, written
// straight into the file (Counter assigned by the database).
void createWith(const QString &path, const QList<TestRow> &rows);

// Runs raw SQLite statements on a file that no Database holds.
void execRaw(const QString &path, const QStringList &statements);

} // namespace dbfixture

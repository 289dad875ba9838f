#pragma once

#include "database/TestRow.h"
#include "database/TestStore.h"

#include <QList>

// The download that the storing child stores and the killed-storing test
// checks the file against.
namespace storechild {

inline const QString device = QStringLiteral("4321-A391");

// Batches by rows alone, so that the test knows where each one ends.
inline constexpr int batchRows = 250;
inline constexpr teststore::Batching batching{batchRows, std::chrono::hours(1)};

inline QList<TestRow> download(int count)
{
    QList<TestRow> rows;
    const QDateTime start(QDate(2021, 1, 4), QTime(7, 0));
    for (int i = 0; i < count; ++i) {
        TestRow row;
        row.serialNo = i + 1;
        row.dateTime = WallClock::fromDateTime(start.addSecs(qint64(i) * 61));
        row.alcoholContent = QStringLiteral("0,%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
        row.resultCode = i % 7;
        row.testMode = i % 2 ? QStringLiteral("Отказ") : QString();
        rows << row;
    }
    return rows;
}

} // namespace storechild

#include "database/TestStore.h"

#include "database/JetLiteral.h"
#include "database/ListQuery.h"
#include "database/ScratchQuery.h"

namespace teststore {

QString duplicateTestStatement(const QString &deviceId, qint32 serialNo, const QDateTime &dateTime)
{
    // The time is written with colons whatever the regional settings say:
    // a separator taken from them could let a known test in twice.
    return QStringLiteral("SELECT TOP 1 [Counter] FROM Tests WHERE DeviceID=") + jet::quoted(deviceId)
        + QStringLiteral(" AND SerialNo=") + QString::number(serialNo) + QStringLiteral(" AND DateValue([DateTime])=")
        + jet::dateLiteral(dateTime.date()) + QStringLiteral(" AND TimeValue([DateTime])='")
        + jet::timeText(dateTime.time()) + QLatin1Char('\'');
}

Counts store(ListQuery &list, ScratchQuery &scratch, const QString &deviceId, const QList<TestRow> &tests,
             const Progress &progress)
{
    Counts counts;
    for (const TestRow &test : tests) {
        ++counts.loaded;
        if (test.dateTime.isValid()
            && scratch.open(duplicateTestStatement(deviceId, test.serialNo, test.dateTime)).isEmpty()) {
            TestRow row = test;
            row.counter = 0;
            row.deviceId = deviceId;
            list.append(row);
            ++counts.added;
        }
        if (progress)
            progress(counts);
    }
    return counts;
}

} // namespace teststore

#include "database/TestRowColumns.h"

#include <QVariant>

namespace testcolumns {

const char *const selectList = "Counter, DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode";

QString dateTimeText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return dateTime.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + dateTime.time().toString(QStringLiteral("HH:mm:ss"));
}

QDateTime dateTimeFromText(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = text.size() > 10 ? QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss")) : QTime(0, 0);
    if (!date.isValid() || !time.isValid())
        return {};
    return wallClock(date, time);
}

QDateTime wallClock(const QDate &date, const QTime &time)
{
    const QDateTime local(date, time);
    if (!local.isValid() || local.time() != time)
        return QDateTime(date, time, Qt::UTC);
    return local;
}

TestRow rowFromRecord(const QSqlRecord &record)
{
    TestRow row;
    row.counter = record.value(0).toLongLong();
    row.deviceId = record.value(1).toString();
    row.serialNo = record.value(2).toInt();
    row.dateTime = dateTimeFromText(record.value(3).toString());
    row.alcoholContent = record.value(4).toString();
    row.resultCode = record.value(5).toInt();
    row.testMode = record.value(6).toString();
    return row;
}

} // namespace testcolumns

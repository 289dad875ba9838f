#pragma once

#include "database/TestRow.h"

#include <QSqlRecord>

// How a TestRow is held in table Tests.
namespace testcolumns {

// The columns of Tests in table order, for SELECT lists.
extern const char *const selectList; // "Counter, DeviceID, SerialNo, ..."

// DateTime is held as "YYYY-MM-DD HH:MM:SS" so that text order is time order.
QString dateTimeText(const QDateTime &dateTime); // null text for an invalid one
QDateTime dateTimeFromText(const QString &text);  // invalid for a null or bad text

// A record holding the columns of selectList.
TestRow rowFromRecord(const QSqlRecord &record);

} // namespace testcolumns

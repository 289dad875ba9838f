#pragma once

#include "database/ListStatement.h"

#include <QString>
#include <QStringList>

// The aggregating statements behind the statistics, each over exactly the
// tests the list shows for the filter. They group in the database, so the
// program reads a few hundred rows however many tests are stored.
namespace statistics {

// DeviceID, Code (null ResultCode as 0), Tests, FirstTest, LastTest per
// instrument and stored code.
QString classCountsStatement(const FilterState &filter);
// Counter, DeviceID, DateTime, AlcoholContent of the calibration checks
// stamped at one of `dateTimes` (the instruments' last checks).
QString calibrationChecksAtStatement(const FilterState &filter, const QStringList &dateTimes);
// Day (YYYY-MM-DD), Code, Tests per day and stored code.
QString dailyCountsStatement(const FilterState &filter);
// AlcoholContent, Tests of the positive breath tests, per stored text.
QString positiveAlcoholStatement(const FilterState &filter);
// DateTime, AlcoholContent of one instrument's calibration checks in time order.
QString calibrationSeriesStatement(const FilterState &filter, const QString &deviceId);

} // namespace statistics

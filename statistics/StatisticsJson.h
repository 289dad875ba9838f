#pragma once

#include "statistics/DeviceStatistics.h"

#include <QJsonArray>

namespace statistics {

// One object per instrument: device, total, by_class (keyed by the class
// number as text), positive_share (0 to 1), first, last, last_self_test,
// last_calibration_check, last_calibration_value; a missing value is null.
QJsonArray statisticsJson(const QList<DeviceStatistics> &devices);

} // namespace statistics

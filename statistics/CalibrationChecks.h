#pragma once

#include "database/ListStatement.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ScratchQuery;

namespace statistics {

struct CalibrationPoint {
    QDateTime when;
    QString text;                 // as stored
    std::optional<double> value;  // nothing when the text is no number
};

// One instrument's listed calibration checks in time order. Throws DatabaseError.
QList<CalibrationPoint> calibrationSeries(ScratchQuery &query, const FilterState &filter, const QString &deviceId);

// The operator's reference value of the check and its tolerance either side.
struct CalibrationReference {
    std::optional<double> reference;
    std::optional<double> tolerance;

    // Only with both set is anything outside.
    bool outside(double value) const;
};

// Whole days from the day of a check ("YYYY-MM-DD HH:MM:SS") to `today`;
// nothing without a check.
std::optional<qint64> daysSinceCheck(const QString &checkDateTime, const QDate &today);
// Older than the limit: the limit's own day is still in time.
bool checkOverdue(std::optional<qint64> days, int limitDays);

inline constexpr int defaultCheckLimitDays = 365;

} // namespace statistics

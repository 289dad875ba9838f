#pragma once

#include "statistics/CalibrationChecks.h"

#include <optional>

class QSettings;

// What the operator sets in the statistics window, kept in section
// "Statistics" of the settings as strings: after how many days a check is
// overdue, and the reference value of a check with its tolerance. The
// command line reads the same limit.
struct StatisticsSettings {
    int checkLimitDays = statistics::defaultCheckLimitDays;
    statistics::CalibrationReference reference;

    // A missing or unreadable value keeps its default.
    static StatisticsSettings load(const QSettings *settings);
    void save(QSettings *settings) const;
};

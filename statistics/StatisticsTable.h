#pragma once

#include "statistics/DeviceStatistics.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The instruments' figures as the table the window shows, prints and saves
// as a spreadsheet, and the command line prints.
namespace statistics {

struct StatisticsCell {
    QString text;
    std::optional<double> number; // counts and the share, for a spreadsheet's numeric cells
    bool overdue = false;         // the days since a check that is older than the limit
};

struct StatisticsTable {
    QStringList header;
    QList<QList<StatisticsCell>> rows; // one per instrument, then "Итого" when there are any
};

// Days since a check count to `today`; `limitDays` decides which are overdue.
StatisticsTable statisticsTable(const QList<DeviceStatistics> &devices, const QDate &today, int limitDays);

} // namespace statistics

#pragma once

#include "statistics/StatisticsTable.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <vector>

class QChart;
class QPagedPaintDevice;
class QPainter;

// What the printed statistics hold: a heading, the table (continued on as
// many pages as it needs, its header repeated), then the charts, two a page.
struct StatisticsPrintout {
    QString title;
    QString filterText;
    QString printedText;
    statistics::StatisticsTable table;
    // Each makes a new chart for the page.
    std::vector<std::function<QChart *()>> charts;

    static QPageLayout pageLayout(); // A4 landscape, 10 mm margins
    void paint(QPagedPaintDevice &device, QPainter &painter) const;
};

/*
 * Lays out the printed statistics on a paged device: a heading and two text lines, then the table,
 * then the charts two to a page. measure fixes the column widths and heights once, and paint
 * reuses them on every page, repeating the header row. Each chart comes from a factory and is
 * handed to renderChart.
 */
#include "app/StatisticsPrintout.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QtCharts/QChart>

#include <memory>

namespace {

const QColor overdueColour(255, 0, 0);

// After measure the widths sum to the page width; both heights are in device pixels.
struct Columns {
    QList<qreal> widths;
    qreal headerHeight = 0;
    qreal rowHeight = 0;
};

// Each column is as wide as its widest header word or cell text, plus an average character of
// padding on each side; returns the sum. Rows are indexed by header column.
qreal naturalWidths(const statistics::StatisticsTable &table, const QFontMetricsF &metrics, Columns &columns)
{
    const qreal padding = metrics.averageCharWidth();
    columns.widths.clear();
    qreal total = 0;
    for (qsizetype c = 0; c < table.header.size(); ++c) {
        qreal widest = 0;
        for (const QString &word : table.header[c].split(QLatin1Char(' ')))
            widest = std::max(widest, metrics.horizontalAdvance(word));
        for (const auto &row : table.rows)
            widest = std::max(widest, metrics.horizontalAdvance(row[c].text));
        columns.widths.append(widest + 2 * padding);
        total += widest + 2 * padding;
    }
    return total;
}

// Widths from the widest cell of each column, the header wrapped at word
// boundaries; a table too wide for the page gets a smaller font, one
// narrower than it spreads out.
Columns measure(const statistics::StatisticsTable &table, QFont &font, QPaintDevice *device, qreal pageWidth)
{
    Columns columns;
    qreal total = naturalWidths(table, QFontMetricsF(font, device), columns);
    // The font shrinks by the overshoot with 2% to spare, never below 4 points. Example: 7 points,
    // total 1200 and page 1000 give 7 × 1000/1200 × 0.98 ≈ 5.7 points; the columns are then scaled
    // to fill the page exactly.
    if (total > pageWidth) {
        font.setPointSizeF(std::max(4.0, font.pointSizeF() * pageWidth / total * 0.98));
        total = naturalWidths(table, QFontMetricsF(font, device), columns);
    }
    for (qreal &w : columns.widths)
        w *= pageWidth / total;
    const QFontMetricsF metrics(font, device);
    const qreal padding = metrics.averageCharWidth();
    for (qsizetype c = 0; c < table.header.size(); ++c) {
        // The 1e6 height leaves the wrapped header unbounded, so the rectangle reports every line
        // it needs; the tallest header sets the header row.
        const QRectF needed = metrics.boundingRect(QRectF(0, 0, columns.widths[c] - 2 * padding, 1e6),
                                                   Qt::TextWordWrap | Qt::AlignHCenter, table.header[c]);
        columns.headerHeight = std::max(columns.headerHeight, needed.height() + padding);
    }
    columns.rowHeight = metrics.height() * 1.5;
    return columns;
}

// Padding comes from the painter's current font, so callers set the font first. alarms.value gives
// false past its end, so the header passes an empty list and stays black.
void paintRow(QPainter &painter, const Columns &columns, qreal top, qreal height, const QStringList &texts,
              const QList<bool> &alarms, bool header)
{
    qreal left = 0;
    const qreal padding = painter.fontMetrics().averageCharWidth();
    for (qsizetype c = 0; c < texts.size(); ++c) {
        const QRectF cell(left, top, columns.widths[c], height);
        painter.drawRect(cell);
        painter.save();
        if (alarms.value(c))
            painter.setPen(overdueColour);
        const int align = header ? Qt::AlignCenter | Qt::TextWordWrap : (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        painter.drawText(cell.adjusted(padding, 0, -padding, 0), align, texts[c]);
        painter.restore();
        left += columns.widths[c];
    }
}

void renderChart(QPainter &painter, QChart *made, const QRectF &target)
{
    QGraphicsScene scene;
    scene.addItem(made); // the scene owns the chart from here on
    // Laid out at the size the paper gives it on a screen and scaled onto the
    // paper, so its fonts come out at their screen size in points.
    const qreal toScreen = 96.0 / painter.device()->logicalDpiX();
    // Example: at 1200 dpi the factor is 0.08, so a target 12000 pixels wide is laid out as a
    // 960-pixel chart and scaled back up by render.
    const QSizeF size = target.size() * toScreen;
    made->resize(size);
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    scene.render(&painter, target, scene.sceneRect());
}

} // namespace

QPageLayout StatisticsPrintout::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

void StatisticsPrintout::paint(QPagedPaintDevice &device, QPainter &painter) const
{
    const qreal width = device.width();
    const qreal height = device.height();
    QFont titleFont;
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    QFont textFont;
    textFont.setPointSize(9);
    QFont tableFont;
    tableFont.setPointSize(7);
    QFont headerFont = tableFont;
    headerFont.setBold(true);

    painter.setFont(titleFont);
    qreal top = 0;
    const qreal titleHeight = QFontMetricsF(titleFont, &device).height();
    painter.drawText(QRectF(0, top, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    top += titleHeight * 1.3;
    painter.setFont(textFont);
    const qreal textHeight = QFontMetricsF(textFont, &device).height();
    for (const QString &line : {filterText, printedText}) {
        painter.drawText(QRectF(0, top, width, textHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += textHeight * 1.2;
    }
    top += textHeight * 0.5;

    // measure may shrink headerFont, and the next line gives the body font the same size so it
    // matches the measured widths.
    const Columns columns = measure(table, headerFont, &device, width);
    tableFont.setPointSizeF(headerFont.pointSizeF());
    // A width of 0 is a cosmetic pen, one device pixel at any resolution.
    painter.setPen(QPen(Qt::black, 0));
    const auto header = [&] {
        painter.setFont(headerFont);
        paintRow(painter, columns, top, columns.headerHeight, table.header, {}, true);
        top += columns.headerHeight;
        painter.setFont(tableFont);
    };
    header();
    for (const auto &row : table.rows) {
        // A row that would cross the bottom starts a new page with the header repeated.
        if (top + columns.rowHeight > height) {
            device.newPage();
            top = 0;
            header();
        }
        QStringList texts;
        QList<bool> alarms;
        for (const statistics::StatisticsCell &cell : row) {
            texts.append(cell.text);
            alarms.append(cell.overdue);
        }
        paintRow(painter, columns, top, columns.rowHeight, texts, alarms, false);
        top += columns.rowHeight;
    }

    // Two charts a page, each the page's full width.
    const qreal gap = height / 50;
    // Example: a height of 1000 gives a gap of 20 and charts 490 high, the second starting at 510.
    const qreal chartHeight = (height - gap) / 2;
    for (size_t i = 0; i < charts.size(); ++i) {
        // Even indices open a fresh page, so no chart shares the table's last page; i % 2 picks
        // the top or bottom half.
        if (i % 2 == 0)
            device.newPage();
        renderChart(painter, charts[i](), QRectF(0, (i % 2) * (chartHeight + gap), width, chartHeight));
    }
}

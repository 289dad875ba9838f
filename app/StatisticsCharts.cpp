/*
 * Builds three statistics charts as new QChart objects: stacked bars of tests per period, bars of
 * the alcohol histogram, and one device's calibration checks over time with reference and
 * tolerance lines. Colours come from the ClassColours callback, so bars and marks take the same
 * looks as grid cells. Every chart starts from newChart, which gives the same legend side, no
 * animation and Russian number formatting. Both bar charts use countAxis for their vertical axis.
 */
#include "app/StatisticsCharts.h"

#include "clock/WallClock.h"

#include "statistics/ResultClasses.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Classes the grid draws alike (blue on white, blue on yellow) are told apart
// by hatching.
const Qt::BrushStyle patterns[] = {Qt::SolidPattern, Qt::BDiagPattern, Qt::FDiagPattern, Qt::DiagCrossPattern,
                                   Qt::CrossPattern, Qt::Dense5Pattern};

QColor fillOf(const CellParams &params)
{
    // A class with no background colour is filled with its font colour, so no bar is drawn with an
    // invalid colour.
    return params.background.isValid() ? params.background : params.font;
}

QValueAxis *countAxis(qreal highest)
{
    auto *axis = new QValueAxis;
    // The upper bound is at least 1, so all-zero data still gets an axis from 0 to 1.
    // applyNiceNumbers may then widen it to round ticks.
    axis->setRange(0, std::max<qreal>(highest, 1));
    axis->applyNiceNumbers();
    // A precision is what lets the chart write the number in its locale.
    axis->setLabelFormat(QStringLiteral("%.0f"));
    return axis;
}

QChart *newChart(const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignRight);
    // Axis numbers as the program writes them everywhere: "0,50".
    chart->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    chart->setLocalizeNumbers(true);
    return chart;
}

// A check's mark as a picture the series stamps on its points: an instrument
// checked daily for years has thousands, and a graphics item for each would
// take longer to make than the window to open.
QImage dot(const QColor &colour, int size)
{
    // Premultiplied ARGB filled transparent, so only the disc shows around each point.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, size, size));
    return image;
}

QString periodTitle(statistics::Period period)
{
    switch (period) {
    case statistics::Period::Day: return QStringLiteral("Тесты по дням");
    case statistics::Period::Week: return QStringLiteral("Тесты по неделям");
    case statistics::Period::Month: return QStringLiteral("Тесты по месяцам");
    case statistics::Period::Year: return QStringLiteral("Тесты по годам");
    }
    return {};
}

} // namespace

QChart *testsPerPeriodChart(const statistics::TestsPerPeriod &data, const ClassColours &colours)
{
    QChart *chart = newChart(periodTitle(data.period));
    auto *series = new QStackedBarSeries;
    series->setBarWidth(0.9);
    QList<QPair<QColor, QColor>> seen;
    // One bar set per result class with a nonzero total over all periods, so classes never counted
    // leave no legend entry.
    for (size_t c = 0; c < statistics::resultClasses.size(); ++c) {
        QList<qreal> values;
        values.reserve(data.periods.size());
        qint64 sum = 0;
        for (const statistics::PeriodCounts &period : data.periods) {
            values.append(qreal(period.byClass[c]));
            sum += period.byClass[c];
        }
        if (sum == 0)
            continue;
        const CellParams params = colours(statistics::resultClasses[c].code);
        const QPair<QColor, QColor> look{fillOf(params), params.font};
        // alike counts earlier sets with the same fill and font pair, and picks the hatching. The
        // first gets solid, a second alike one BDiagPattern, a third FDiagPattern; past six, the
        // last pattern repeats.
        const qsizetype alike = std::count(seen.cbegin(), seen.cend(), look);
        seen.append(look);
        auto *set = new QBarSet(statistics::className(int(c)));
        set->append(values);
        set->setBrush(QBrush(look.first, patterns[std::min<qsizetype>(alike, std::size(patterns) - 1)]));
        // Pen width 0 is a cosmetic one-pixel outline in the font colour.
        set->setPen(QPen(params.font, 0));
        series->append(set);
    }
    chart->addSeries(series);

    const int n = int(data.periods.size());
    auto *time = new QCategoryAxis;
    time->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Keeps about twelve labels at most. With 30 periods the step is 3, giving labels at 0, 3, …,
    // 27. With no periods the loop adds none.
    const int step = std::max(1, int(std::ceil(n / 12.0)));
    for (int i = 0; i < n; i += step)
        time->append(data.label(i), i);
    // Bar i is centred on value i, so the range runs from -0.5 to n-0.5. With no periods it is
    // -0.5 to 0.5, still a valid range.
    time->setRange(-0.5, std::max(n, 1) - 0.5);
    time->setLabelsAngle(-90);
    chart->addAxis(time, Qt::AlignBottom);
    series->attachAxis(time);

    // The axis fits the tallest stack, meaning a period's total across all classes, not the
    // largest single class.
    qint64 highest = 0;
    for (const statistics::PeriodCounts &period : data.periods) {
        qint64 sum = 0;
        for (qint64 count : period.byClass)
            sum += count;
        highest = std::max(highest, sum);
    }
    QValueAxis *counts = countAxis(qreal(highest));
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(counts);
    return chart;
}

QChart *alcoholHistogramChart(const statistics::AlcoholHistogram &histogram, const ClassColours &colours)
{
    QChart *chart = newChart(QStringLiteral("Содержание алкоголя в тестах с алкоголем"));
    chart->legend()->hide();
    // The histogram takes the look and name of the breath-positive class.
    const CellParams params = colours(statistics::breathPositive);
    auto *set = new QBarSet(statistics::className(statistics::classIndex(statistics::breathPositive)));
    QStringList labels;
    qint64 highest = 0;
    // Labels and values are appended bin by bin, so each category lines up with its bar.
    for (int bin = 0; bin < statistics::AlcoholHistogram::bins; ++bin) {
        set->append(qreal(histogram.counts[bin]));
        labels.append(statistics::AlcoholHistogram::binLabel(bin));
        highest = std::max(highest, histogram.counts[bin]);
    }
    set->setBrush(fillOf(params));
    set->setPen(QPen(params.font, 0));
    auto *series = new QBarSeries;
    series->setBarWidth(0.9);
    series->append(set);
    chart->addSeries(series);
    auto *bins = new QBarCategoryAxis;
    bins->append(labels);
    bins->setLabelsAngle(-90);
    chart->addAxis(bins, Qt::AlignBottom);
    series->attachAxis(bins);
    QValueAxis *counts = countAxis(qreal(highest));
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(counts);
    return chart;
}

QChart *calibrationChart(const QString &deviceId, const QList<statistics::CalibrationPoint> &points,
                         const statistics::CalibrationReference &reference, const ClassColours &colours)
{
    QChart *chart = newChart(QStringLiteral("Поверки прибора ") + deviceId);
    const CellParams checkLook = colours(statistics::calibrationCheck);
    const QColor alarm = colours(statistics::breathPositive).font;

    // Every check is a point of the line itself, drawn as it paints; only
    // the few outside the tolerance get a series of their own on top.
    auto *line = new QLineSeries;
    line->setName(QStringLiteral("результат поверки"));
    line->setPen(QPen(checkLook.font, 1));
    line->setPointsVisible(true);
    line->setMarkerSize(7);
    line->setLightMarker(dot(checkLook.font, 7));
    auto *outside = new QScatterSeries;
    outside->setName(QStringLiteral("вне допуска"));
    outside->setColor(alarm);
    outside->setBorderColor(alarm);
    outside->setMarkerSize(11);
    outside->setLightMarker(dot(alarm, 11));

    // Extreme starting values let the first check replace both.
    qreal low = 1e300, high = -1e300;
    qint64 first = 0, last = 0;
    for (const statistics::CalibrationPoint &point : points) {
        // Checks without a value are neither drawn nor counted for the axes.
        if (!point.value)
            continue;
        const qint64 x = point.when.toMSecsSinceEpoch();
        // first and last are the times of the first and last valued checks, in list order.
        if (line->count() == 0)
            first = x;
        last = x;
        line->append(qreal(x), *point.value);
        // A check out of tolerance is drawn twice: on the line, and again on top in the larger
        // alarm mark.
        if (reference.outside(*point.value))
            outside->append(qreal(x), *point.value);
        low = std::min(low, *point.value);
        high = std::max(high, *point.value);
    }
    // With no valued check, neither series was added to the chart, so both are deleted here, and
    // the title says there are none.
    if (line->count() == 0) {
        delete line;
        delete outside;
        chart->setTitle(chart->title() + QStringLiteral(": поверок нет"));
        return chart;
    }
    // One check, or all on one day: a day either side keeps the axis open.
    if (last - first < 86400000) {
        // 86400000 ms is one day. A single check at noon gives an axis from noon the day before to
        // noon the day after.
        first -= 86400000;
        last += 86400000;
    }

    QList<QXYSeries *> all{line};
    if (outside->count() > 0)
        all.append(outside);
    else
        delete outside;
    // Draws a horizontal line across the whole time range and widens low/high, so the line stays
    // inside the value axis.
    const auto level = [&](const QString &name, qreal y, Qt::PenStyle style) {
        auto *series = new QLineSeries;
        series->setName(name);
        series->setPen(QPen(QColor(0, 0, 0), 1, style));
        series->append(qreal(first), y);
        series->append(qreal(last), y);
        all.append(series);
        low = std::min(low, y);
        high = std::max(high, y);
    };
    if (reference.reference) {
        level(QStringLiteral("эталон"), *reference.reference, Qt::DashLine);
        if (reference.tolerance) {
            // The upper tolerance line is appended before the lower one, which the legend code
            // relies on.
            level(QStringLiteral("допуск"), *reference.reference + *reference.tolerance, Qt::DotLine);
            level(QStringLiteral("допуск"), *reference.reference - *reference.tolerance, Qt::DotLine);
        }
    }

    auto *time = new QDateTimeAxis;
    time->setFormat(WallClock::shownDateFormat());
    time->setTickCount(6);
    time->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    auto *values = new QValueAxis;
    // Adds 10% of the spread, at least 0.01, floored at 0. Checks from 0.40 to 0.60 give a margin
    // of 0.02 and a range of 0.38 to 0.62.
    const qreal margin = std::max((high - low) * 0.1, 0.01);
    values->setRange(std::max<qreal>(0, low - margin), high + margin);
    values->setLabelFormat(QStringLiteral("%.2f"));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    // The axes are added to the chart before any series is attached to them.
    for (QXYSeries *series : all) {
        chart->addSeries(series);
        series->attachAxis(time);
        series->attachAxis(values);
    }
    // The lower tolerance line needs no second entry in the legend.
    if (reference.reference && reference.tolerance) {
        // all.last() is the lower tolerance line, since it was appended last, so only its legend
        // entry is hidden.
        for (QLegendMarker *marker : chart->legend()->markers(all.last()))
            marker->setVisible(false);
    }
    return chart;
}

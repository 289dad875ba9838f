/*
 * Checks the helpers that turn raw test data into figures. They parse an alcohol reading from its
 * text, sort readings into histogram bins with labels, and group per-day class counts into periods
 * whose length follows the span of the data. They also build the statistics table with its
 * days-since-check column and overdue flag. Each data-driven case pairs inputs with the exact
 * expected result, so a change in parsing, bin edges, period thresholds or label formats fails a
 * named row. No slot shares state with another; each builds its own input.
 */
#include "statistics/AlcoholHistogram.h"
#include "statistics/CalibrationChecks.h"
#include "statistics/StatisticsTable.h"
#include "statistics/TestsPerPeriod.h"

#include "TestSupport.h"

#include <optional>

using namespace statistics;

// Both types appear as QTest data columns, which needs them registered as metatypes.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(statistics::Period)

class TestStatisticsGrouping : public QObject {
    Q_OBJECT
private slots:
    void alcoholText_data();
    void alcoholText();
    void histogramBins_data();
    void histogramBins();
    void periodFollowsTheSpan_data();
    void periodFollowsTheSpan();
    void periodsKeepEveryTestAndEmptyOnes();
    void overdueCheck_data();
    void overdueCheck();
    void outsideTolerance();
};

void TestStatisticsGrouping::alcoholText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("value");
    // Either a comma or a point is accepted as the decimal separator, and three decimals are kept
    // as they are.
    QTest::newRow("comma") << QStringLiteral("0,45") << std::optional<double>(0.45);
    QTest::newRow("point") << QStringLiteral("0.45") << std::optional<double>(0.45);
    // A leading ">" marks a reading above the range and yields the bound itself, whichever
    // separator follows.
    QTest::newRow("over range, comma") << QStringLiteral(">2,00") << std::optional<double>(2.0);
    QTest::newRow("over range, point") << QStringLiteral(">2.00") << std::optional<double>(2.0);
    QTest::newRow("three decimals") << QStringLiteral("0.412") << std::optional<double>(0.412);
    // From here every row yields an empty optional: dashes, an empty text, a ">" with no number,
    // two separators in one number and a non-numeric word.
    QTest::newRow("dashes") << QStringLiteral("---") << std::optional<double>();
    QTest::newRow("empty") << QString() << std::optional<double>();
    QTest::newRow("a lone >") << QStringLiteral(">") << std::optional<double>();
    QTest::newRow("two separators") << QStringLiteral("0,4.5") << std::optional<double>();
    QTest::newRow("not a number") << QStringLiteral("nan") << std::optional<double>();
}

void TestStatisticsGrouping::alcoholText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, value);
    const std::optional<double> read = alcoholValue(text);
    // Presence is compared first, so the dereference below runs only when both sides hold a value.
    QCOMPARE(read.has_value(), value.has_value());
    if (value)
        QCOMPARE(*read, *value);
}

void TestStatisticsGrouping::histogramBins_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("bin");
    QTest::addColumn<QString>("label");
    // Bins are 0.1 wide from zero with the lower edge included: 0.29 lands in bin 2, 0.30 in bin 3
    // and 1.99 in bin 19. Every value from 2.0 up goes to the one open bin 20, labelled with "≥".
    // Labels use a comma as the separator.
    QTest::newRow("zero") << 0.0 << 0 << QStringLiteral("0,0–0,1");
    QTest::newRow("just below an edge") << 0.29 << 2 << QStringLiteral("0,2–0,3");
    QTest::newRow("on an edge") << 0.30 << 3 << QStringLiteral("0,3–0,4");
    QTest::newRow("last below the range") << 1.99 << 19 << QStringLiteral("1,9–2,0");
    QTest::newRow("over range") << 2.0 << 20 << QStringLiteral("≥2,0");
    QTest::newRow("far over") << 7.5 << 20 << QStringLiteral("≥2,0");
}

void TestStatisticsGrouping::histogramBins()
{
    QFETCH(double, value);
    QFETCH(int, bin);
    QFETCH(QString, label);
    AlcoholHistogram histogram;
    // A weight of 3 in one call must land entirely in the one bin while every other entry of the
    // bins-long list stays zero.
    histogram.add(value, 3);
    QList<qint64> expected(AlcoholHistogram::bins, 0);
    expected[bin] = 3;
    QCOMPARE(histogram.counts, expected);
    QCOMPARE(AlcoholHistogram::binLabel(bin), label);
}

void TestStatisticsGrouping::periodFollowsTheSpan_data()
{
    QTest::addColumn<QDate>("last");
    QTest::addColumn<Period>("period");
    QTest::addColumn<int>("periods");
    QTest::addColumn<QString>("firstLabel");
    const QDate first(2010, 1, 1); // a Friday
    // Spans of up to 120 days, counted with both ends, are grouped by day, with one period per
    // calendar day. From 121 days the grouping is by week, starting on the Monday on or before the
    // first date, so the first label is that Monday, three days earlier. Then 3 + 121 = 124 days
    // fill 18 weeks. Two years give 105 weeks, ten years give 120 periods labelled month.year, and
    // fifty years give 50 periods labelled by the year alone.
    QTest::newRow("a week") << first.addDays(6) << Period::Day << 7 << QStringLiteral("01.01.10");
    QTest::newRow("120 days") << first.addDays(119) << Period::Day << 120 << QStringLiteral("01.01.10");
    QTest::newRow("121 days") << first.addDays(120) << Period::Week << 18 << QStringLiteral("28.12.09");
    QTest::newRow("two years") << QDate(2011, 12, 31) << Period::Week << 105 << QStringLiteral("28.12.09");
    QTest::newRow("ten years") << QDate(2019, 12, 31) << Period::Month << 120 << QStringLiteral("01.2010");
    QTest::newRow("fifty years") << QDate(2059, 6, 1) << Period::Year << 50 << QStringLiteral("2010");
}

void TestStatisticsGrouping::periodFollowsTheSpan()
{
    QFETCH(QDate, last);
    QFETCH(Period, period);
    QFETCH(int, periods);
    QFETCH(QString, firstLabel);
    QMap<QDate, ClassCounts> daily;
    // One class-0 test on the first day and one class-1 test on the last; finding them in the
    // first and last periods shows that the range covers both ends.
    daily[QDate(2010, 1, 1)][0] = 1;
    daily[last][1] = 1;
    const TestsPerPeriod grouped = groupByPeriod(daily);
    QCOMPARE(grouped.period, period);
    QCOMPARE(grouped.periods.size(), periods);
    QCOMPARE(grouped.label(0), firstLabel);
    QCOMPARE(grouped.periods.first().byClass[0], 1);
    QCOMPARE(grouped.periods.last().byClass[1], 1);
}

void TestStatisticsGrouping::periodsKeepEveryTestAndEmptyOnes()
{
    QMap<QDate, ClassCounts> daily;
    // Sunday, the Monday after, and a Wednesday two weeks on.
    daily[QDate(2016, 5, 15)] = ClassCounts{1, 2, 0, 0, 0, 0, 0, 0};
    daily[QDate(2016, 5, 16)] = ClassCounts{0, 0, 3, 0, 0, 0, 0, 4};
    daily[QDate(2016, 6, 1)] = ClassCounts{5, 0, 0, 0, 0, 0, 0, 0};
    // With 10 as the second argument, this 18-day span is grouped by week, where the default would
    // keep it daily. The Sunday falls in the week of the Monday before it, and the next day opens
    // the second week. The third week has no tests but still appears, with every class at zero,
    // and the Wednesday lands in the fourth, so there are four periods. Counts are carried over
    // per class without mixing.
    const TestsPerPeriod weeks = groupByPeriod(daily, 10);
    QCOMPARE(weeks.period, Period::Week);
    QCOMPARE(weeks.periods.size(), 4);
    QCOMPARE(weeks.periods[0].start, QDate(2016, 5, 9));
    QCOMPARE(weeks.periods[0].byClass, (ClassCounts{1, 2, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(weeks.periods[1].byClass, (ClassCounts{0, 0, 3, 0, 0, 0, 0, 4}));
    QCOMPARE(weeks.periods[2].byClass, ClassCounts{});
    QCOMPARE(weeks.periods[3].start, QDate(2016, 5, 30));
    QCOMPARE(weeks.periods[3].byClass[0], 5);
    // An empty map gives no periods at all, not one empty period.
    QVERIFY(groupByPeriod({}).periods.isEmpty());
}

void TestStatisticsGrouping::overdueCheck_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("days");
    QTest::addColumn<bool>("overdue");
    // The check was recorded one second before midnight, yet days are counted by calendar date:
    // the same day reads 0 and a year later reads 365. The limit is inclusive, so a count equal to
    // the limit is not overdue and one day more is.
    QTest::newRow("on the day") << QDate(2016, 5, 13) << 365 << QStringLiteral("0") << false;
    QTest::newRow("at the limit") << QDate(2017, 5, 13) << 365 << QStringLiteral("365") << false;
    QTest::newRow("one day past") << QDate(2017, 5, 14) << 365 << QStringLiteral("366") << true;
    QTest::newRow("a shorter limit, at it") << QDate(2016, 6, 12) << 30 << QStringLiteral("30") << false;
    QTest::newRow("a shorter limit, past it") << QDate(2016, 6, 13) << 30 << QStringLiteral("31") << true;
}

void TestStatisticsGrouping::overdueCheck()
{
    QFETCH(QDate, today);
    QFETCH(int, limit);
    QFETCH(QString, days);
    QFETCH(bool, overdue);
    DeviceStatistics checked;
    checked.deviceId = QStringLiteral("100-A391");
    checked.total = 1;
    checked.lastCalibrationCheck = QStringLiteral("2016-05-13 23:59:59");
    // This second device has no calibration check at all.
    DeviceStatistics unchecked;
    unchecked.deviceId = QStringLiteral("200-A391");
    const StatisticsTable table = statisticsTable({checked, unchecked}, today, limit);
    // The column is found by its header text rather than by position; it may not be column 0,
    // which in the last row holds the total label.
    const qsizetype daysColumn = table.header.indexOf(QStringLiteral("Дней после поверки"));
    QVERIFY(daysColumn > 0);
    QCOMPARE(table.rows.size(), 3); // both instruments and the total
    QCOMPARE(table.rows[0][daysColumn].text, days);
    QCOMPARE(table.rows[0][daysColumn].overdue, overdue);
    // Without a check there is nothing to count or colour.
    QCOMPARE(table.rows[1][daysColumn].text, QString());
    QVERIFY(!table.rows[1][daysColumn].overdue);
    QCOMPARE(table.rows[2][0].text, QStringLiteral("Итого"));
}

void TestStatisticsGrouping::outsideTolerance()
{
    // A default reference has nothing to compare with, and a reference without a tolerance is
    // never outside either.
    const CalibrationReference none;
    QVERIFY(!none.outside(9.0));
    const CalibrationReference referenceOnly{0.5, std::nullopt};
    QVERIFY(!referenceOnly.outside(9.0));
    // The tolerance is inclusive: around 0.5 ± 0.02 the readings 0.48 and 0.52 count as inside,
    // while 0.47 and 0.53 are outside.
    const CalibrationReference set{0.5, 0.02};
    QVERIFY(!set.outside(0.52));
    QVERIFY(!set.outside(0.48));
    QVERIFY(set.outside(0.53));
    QVERIFY(set.outside(0.47));
}

PROMILOG_TEST_MAIN(TestStatisticsGrouping)
#include "tst_statistics_grouping.moc"

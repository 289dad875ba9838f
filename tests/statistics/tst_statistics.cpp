/*
 * Checks the statistics functions against the fixture store, whose figures were counted by hand.
 * initTestCase builds the store once in a temporary directory and opens one Database and one
 * ScratchQuery, which every slot shares. totalEqualsTheListsCount also opens a ListQuery with the
 * main list's statement, so both counts can be compared for each filter. Per-instrument figures,
 * their grand total, the alcohol histogram, daily counts and calibration series are each checked
 * with and without filters.
 */
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"
#include "database/ScratchQuery.h"
#include "statistics/AlcoholHistogram.h"
#include "statistics/CalibrationChecks.h"
#include "statistics/DeviceStatistics.h"
#include "statistics/TestsPerPeriod.h"

#include "StatisticsFixture.h"
#include "TestSupport.h"

#include <QTemporaryDir>

using namespace statistics;
using statsfixture::filterOf;

namespace {

// The three instrument IDs of the fixture, in the order deviceStatistics returns them.
const QString a = QStringLiteral("100-A391");
const QString b = QStringLiteral("200-A391");
const QString c = QStringLiteral("300-A391");

} // namespace

class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void figuresOfEachInstrument();
    void totalEqualsTheListsCount_data();
    void totalEqualsTheListsCount();
    void histogramOfPositiveTests();
    void testsPerDay();
    void calibrationSeriesOfOneInstrument();
    void aMissingDatabaseIsAnError();

private:
    QTemporaryDir dir_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<ScratchQuery> query_;
};

void TestStatistics::initTestCase()
{
    const QString path = dir_.filePath(QStringLiteral("prom.mdb"));
    statsfixture::create(path);
    database_ = std::make_unique<Database>(path);
    database_->open();
    // The query is built on the database object, so the database must outlive it.
    query_ = std::make_unique<ScratchQuery>(*database_);
}

void TestStatistics::cleanupTestCase()
{
    // The query is released first, before the database it was built on.
    query_.reset();
    database_.reset();
}

void TestStatistics::figuresOfEachInstrument()
{
    const QList<DeviceStatistics> devices = deviceStatistics(*query_, FilterState{});
    // One entry per instrument, including 300-A391, whose only test is a self-test.
    QCOMPARE(devices.size(), 3);

    const DeviceStatistics &first = devices[0];
    QCOMPARE(first.deviceId, a);
    QCOMPARE(first.total, 13);
    // 0, 1, 2, 3, 4, 5, 6, -1
    QCOMPARE(first.byClass, (std::array<qint64, 8>{2, 4, 1, 2, 1, 1, 1, 1}));
    // Positive share is class 1 over classes 0 and 1 together: 4 / (2 + 4).
    QCOMPARE(first.positiveShare().value(), 4.0 / 6.0);
    QCOMPARE(first.first, QStringLiteral("2016-05-10 08:00:00"));
    QCOMPARE(first.last, QStringLiteral("2016-05-18 00:00:00"));
    QCOMPARE(first.lastSelfTest, QStringLiteral("2016-05-12 07:00:00"));
    QCOMPARE(first.lastCalibrationCheck, QStringLiteral("2016-05-13 12:00:00"));
    QCOMPARE(first.lastCalibrationValue, QStringLiteral("0,48"));

    const DeviceStatistics &second = devices[1];
    QCOMPARE(second.deviceId, b);
    QCOMPARE(second.total, 2);
    QCOMPARE(second.byClass, (std::array<qint64, 8>{1, 0, 0, 1, 0, 0, 0, 0}));
    // 200-A391 has one class-0 test and no class-1 test, so the share is 0 / (1 + 0) = 0.
    QCOMPARE(second.positiveShare().value(), 0.0);
    QVERIFY(second.lastSelfTest.isNull());
    QCOMPARE(second.lastCalibrationCheck, QStringLiteral("2016-05-20 00:00:00"));
    QCOMPARE(second.lastCalibrationValue, QStringLiteral("0,52"));

    const DeviceStatistics &third = devices[2];
    QCOMPARE(third.deviceId, c);
    QCOMPARE(third.total, 1);
    // 300-A391 has no class-0 or class-1 test, so the share has no value instead of a division by
    // zero.
    QVERIFY(!third.positiveShare());
    QCOMPARE(third.lastSelfTest, QStringLiteral("2016-05-11 09:00:00"));
    QVERIFY(third.lastCalibrationCheck.isNull());
    QVERIFY(third.lastCalibrationValue.isNull());

    const DeviceStatistics all = totalOf(devices);
    // 13 + 2 + 1 tests, with class counts added per class, e.g. class 0 is 2 + 1 and class 2 is 1
    // + 1.
    QCOMPARE(all.total, 16);
    QCOMPARE(all.byClass, (std::array<qint64, 8>{3, 4, 2, 3, 1, 1, 1, 1}));
    // Earliest and latest over all instruments: the first comes from 200-A391's class-0 test, the
    // last from its calibration check.
    QCOMPARE(all.first, QStringLiteral("2016-04-01 10:00:00"));
    QCOMPARE(all.last, QStringLiteral("2016-05-20 00:00:00"));
}

void TestStatistics::totalEqualsTheListsCount_data()
{
    QTest::addColumn<FilterState>("filter");
    QTest::addColumn<qint64>("expected");
    const QDate from(2016, 5, 11), to(2016, 5, 17);
    QTest::newRow("everything") << filterOf(false, {}, {}, 0, {}) << qint64(16);
    // The test at midnight after the last day is listed, and counted.
    QTest::newRow("a week") << filterOf(true, from, to, 0, {}) << qint64(12);
    QTest::newRow("one instrument") << filterOf(false, {}, {}, 1, b) << qint64(2);
    // Of the 12 in the week, 11 belong to 100-A391, including the midnight one; the other is the
    // self-test of 300-A391.
    QTest::newRow("a week of one instrument") << filterOf(true, from, to, 1, a) << qint64(11);
    // An ID containing an apostrophe matches nothing and gives 0 from both counts, not an error.
    QTest::newRow("an instrument with an apostrophe") << filterOf(false, {}, {}, 1, QStringLiteral("1'00")) << qint64(0);
    // deviceIndex -1 selects no instrument, so nothing counts.
    QTest::newRow("no instrument selected") << filterOf(false, {}, {}, -1, {}) << qint64(0);
    // A range whose end precedes its start counts nothing.
    QTest::newRow("upper date before lower") << filterOf(true, to, from, 0, {}) << qint64(0);
}

void TestStatistics::totalEqualsTheListsCount()
{
    QFETCH(FilterState, filter);
    QFETCH(qint64, expected);
    ListQuery list(*database_);
    list.setStatement(listStatement(filter));
    list.open();
    const DeviceStatistics total = totalOf(deviceStatistics(*query_, filter));
    // The statistics total must equal the row count of the list built from the same filter.
    QCOMPARE(total.total, qint64(list.recordCount()));
    QCOMPARE(total.total, expected);
}

void TestStatistics::histogramOfPositiveTests()
{
    // Only class-1 tests are binned: 100-A391's four listed ones carry "0,45", "0.45", ">2,00" and
    // "---". The class-0 and check values are left out.
    const AlcoholHistogram histogram = alcoholHistogram(*query_, FilterState{});
    QList<qint64> expected(AlcoholHistogram::bins, 0);
    expected[4] = 2;  // "0,45" and "0.45"
    expected[20] = 1; // ">2,00"
    QCOMPARE(histogram.counts, expected);
    QCOMPARE(histogram.unreadable, 1); // "---"; the test numbered 0 is not listed
}

void TestStatistics::testsPerDay()
{
    const QMap<QDate, ClassCounts> daily = dailyCounts(*query_, filterOf(false, {}, {}, 1, a));
    // 100-A391 has listed tests on nine different days; the test numbered 0 shares its day with
    // test 13 and adds nothing.
    QCOMPARE(daily.size(), 9);
    // Tests 3 and 4 fall on the same day, both class 1.
    QCOMPARE(daily.value(QDate(2016, 5, 11)), (ClassCounts{0, 2, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(daily.value(QDate(2016, 5, 17)), (ClassCounts{1, 0, 0, 0, 0, 0, 0, 0})); // the null ResultCode
    QCOMPARE(daily.value(QDate(2016, 5, 18)), (ClassCounts{0, 1, 0, 0, 0, 0, 0, 0})); // not the one numbered 0
}

void TestStatistics::calibrationSeriesOfOneInstrument()
{
    const QList<CalibrationPoint> series = calibrationSeries(*query_, FilterState{}, a);
    // The two class-3 checks of 100-A391, oldest first, each with its text parsed to a number.
    QCOMPARE(series.size(), 2);
    QCOMPARE(series[0].when, QDateTime(QDate(2016, 5, 12), QTime(7, 5)));
    QCOMPARE(series[0].value.value(), 0.50);
    QCOMPARE(series[1].text, QStringLiteral("0,48"));
    QCOMPARE(series[1].value.value(), 0.48);
    // 300-A391 has no check, so its series is empty.
    QVERIFY(calibrationSeries(*query_, FilterState{}, c).isEmpty());
    // Within a date range only the checks in it.
    QCOMPARE(calibrationSeries(*query_, filterOf(true, QDate(2016, 5, 13), QDate(2016, 5, 31), 0, {}), a).size(), 1);
}

void TestStatistics::aMissingDatabaseIsAnError()
{
    Database missing(dir_.filePath(QStringLiteral("нет.mdb")));
    ScratchQuery query(missing);
    // The database file does not exist, so computing figures throws DatabaseError.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, deviceStatistics(query, FilterState{}));
}

PROMILOG_TEST_MAIN(TestStatistics)
#include "tst_statistics.moc"

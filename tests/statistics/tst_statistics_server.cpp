/*
 * Checks that statistics read from a server database match those read from a local file that holds
 * the same tests, for several filters. Setup builds the fixture file and copies its rows into a
 * freshly created server database through generated INSERT statements. It then opens both stores.
 * Each filter row renders every figure from both stores into one text and compares the texts. The
 * server and both databases live for the whole test case and are released in reverse order.
 */
#include "database/Database.h"
#include "database/ScratchQuery.h"
#include "statistics/AlcoholHistogram.h"
#include "statistics/CalibrationChecks.h"
#include "statistics/DeviceStatistics.h"
#include "statistics/StatisticsJson.h"
#include "statistics/TestsPerPeriod.h"

#include "DatabaseFixture.h"
#include "PostgresServer.h"
#include "StatisticsFixture.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

using namespace statistics;
using statsfixture::filterOf;

namespace {

// Every figure of the statistics for one filter, as one text to compare.
QString figures(ScratchQuery &query, const FilterState &filter)
{
    // Each figure family is appended in a fixed order: device statistics as compact JSON, then
    // histogram bins with the unreadable count, then per-day class counts, then each device's
    // calibration points. A single text comparison thus shows any difference together with its
    // context.
    const QList<DeviceStatistics> devices = deviceStatistics(query, filter);
    QString text = QString::fromUtf8(QJsonDocument(statisticsJson(devices)).toJson(QJsonDocument::Compact));
    const AlcoholHistogram histogram = alcoholHistogram(query, filter);
    text += QStringLiteral("\nhistogram");
    for (const qint64 count : histogram.counts)
        text += QLatin1Char(' ') + QString::number(count);
    text += QStringLiteral(" unreadable %1").arg(histogram.unreadable);
    // QMap iterates its keys in ascending order, so both stores list the days in the same
    // sequence.
    const QMap<QDate, ClassCounts> daily = dailyCounts(query, filter);
    for (auto day = daily.cbegin(); day != daily.cend(); ++day) {
        text += QLatin1Char('\n') + day.key().toString(Qt::ISODate);
        for (const qint64 count : day.value())
            text += QLatin1Char(' ') + QString::number(count);
    }
    for (const DeviceStatistics &device : devices) {
        // Calibration points are fetched per device in the order of the device list, so a missing
        // or extra device also changes this part.
        for (const CalibrationPoint &check : calibrationSeries(query, filter, device.deviceId))
            text += QStringLiteral("\ncheck %1 %2 %3")
                        .arg(device.deviceId, check.when.toString(Qt::ISODate), check.text);
    }
    return text;
}

} // namespace

// The statistics read from a server store give the figures the same tests
// give from a file, whatever the filter.
class TestServerStatistics : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameFiguresAsTheFile_data();
    void sameFiguresAsTheFile();

private:
    // Declared first, so it is destroyed after both databases even if cleanupTestCase did not run.
    std::unique_ptr<PostgresServer> server_;
    QTemporaryDir dir_;
    std::unique_ptr<Database> file_;
    std::unique_ptr<Database> served_;
};

void TestServerStatistics::initTestCase()
{
    server_ = std::make_unique<PostgresServer>();
    QVERIFY2(server_->isRunning(), qPrintable(server_->error()));
    const QString path = dir_.filePath(QStringLiteral("prom.mdb"));
    statsfixture::create(path);
    // The file's rows as they are, a null result code included, in the
    // file's order.
    const QString inserts = dbfixture::selectRaw(
        path, QStringLiteral("SELECT 'INSERT INTO Tests (DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode,"
                             " TestMode) VALUES (' || quote(DeviceID) || ',' || quote(SerialNo) || ','"
                             " || quote(DateTime) || ',' || quote(AlcoholContent) || ',' || quote(ResultCode)"
                             " || ',' || quote(TestMode) || ');' FROM Tests ORDER BY Counter"));
    // When the query fails, the returned text is an error rather than statements; this check
    // catches that and prints it.
    QVERIFY2(inserts.startsWith(QStringLiteral("INSERT")), qPrintable(inserts));
    QVERIFY2(server_->createDatabase(QStringLiteral("stats")), qPrintable(server_->error()));
    const QString uri = server_->uri(QStringLiteral("stats"));
    Database::create(uri);
    bool ok = false;
    server_->psql(QStringLiteral("stats"), inserts, &ok);
    QVERIFY2(ok, qPrintable(server_->error()));
    // The one null result code must survive the copy, so the server holds the same unusual row as
    // the file.
    QCOMPARE(server_->psql(QStringLiteral("stats"), QStringLiteral("SELECT count(*) FROM Tests WHERE ResultCode IS NULL")),
             QStringLiteral("1"));
    file_ = std::make_unique<Database>(path);
    served_ = std::make_unique<Database>(uri);
}

void TestServerStatistics::cleanupTestCase()
{
    // The databases close before the server that holds one of them stops.
    served_.reset();
    file_.reset();
    server_.reset();
}

void TestServerStatistics::sameFiguresAsTheFile_data()
{
    QTest::addColumn<FilterState>("filter");
    QTest::addColumn<qint64>("listed");
    const QDate from(2016, 5, 11), to(2016, 5, 17);
    // Expected totals: all 16 tests and 12 in the week. The second instrument has 2 even though
    // its id is given in lower case, and the first has 11 within the week. An id with an
    // apostrophe matches nothing, and both stores must agree on that too.
    QTest::newRow("everything") << filterOf(false, {}, {}, 0, {}) << qint64(16);
    QTest::newRow("a week") << filterOf(true, from, to, 0, {}) << qint64(12);
    QTest::newRow("one instrument, other letter case") << filterOf(false, {}, {}, 1, QStringLiteral("200-a391"))
                                                       << qint64(2);
    QTest::newRow("a week of one instrument") << filterOf(true, from, to, 1, QStringLiteral("100-A391")) << qint64(11);
    QTest::newRow("an instrument with an apostrophe") << filterOf(false, {}, {}, 1, QStringLiteral("1'00")) << qint64(0);
}

void TestServerStatistics::sameFiguresAsTheFile()
{
    QFETCH(FilterState, filter);
    QFETCH(qint64, listed);
    ScratchQuery fromFile(*file_);
    ScratchQuery fromServer(*served_);
    // The total is checked on the server alone; the text comparison then requires the file to give
    // the same figure.
    QCOMPARE(totalOf(deviceStatistics(fromServer, filter)).total, listed);
    QCOMPARE(figures(fromServer, filter), figures(fromFile, filter));
}

PROMILOG_TEST_MAIN(TestServerStatistics)
#include "tst_statistics_server.moc"

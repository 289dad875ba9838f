/*
 * Runs promilog-cli stats on a fixture store built in initTestCase and checks both its JSON output
 * and its default text table. cli points the program's configuration folder into the test's
 * temporary folder, so the only settings the program sees are the ones settingsFile names, which a
 * test writes and removes around one run. json runs stats with --json plus a filter and parses the
 * array it prints. The overdue-check test derives its limits from today's date, so its expected
 * marks hold whatever day it runs.
 */
#include "StatisticsFixture.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

class TestStatsCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void jsonShape();
    void jsonFollowsTheFilter_data();
    void jsonFollowsTheFilter();
    void tableByDefault();
    void overdueCheckIsMarked_data();
    void overdueCheckIsMarked();
    void refusesBadInput_data();
    void refusesBadInput();

private:
    using Run = testsupport::ProgramRun;
    Run cli(const QStringList &args);
    // Runs stats --json on db_ with the given filter and returns the parsed array; failed checks
    // are recorded but do not stop the return.
    QJsonArray json(const QStringList &filterArgs);
    // The operator's settings the program reads: none unless a test writes them.
    QString settingsFile() const { return dir_.filePath(QStringLiteral("config/korvel/Promilog.conf")); }
    QTemporaryDir dir_;
    // Path of the fixture store created once in initTestCase and only read by the tests.
    QString db_;
};

TestStatsCli::Run TestStatsCli::cli(const QStringList &args)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt on Linux reads settings under XDG_CONFIG_HOME, so the program finds settings only under
    // dir_ and never the user's own.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    return testsupport::runProgram(testsupport::binDir() + QStringLiteral("/promilog-cli"), args, 60000, environment);
}

QJsonArray TestStatsCli::json(const QStringList &filterArgs)
{
    const Run run = cli(QStringList{QStringLiteral("stats"), QStringLiteral("--db"), db_, QStringLiteral("--json")}
                        + filterArgs);
    // QVERIFY returns from its function, which a function returning QJsonArray cannot do; the
    // lambda takes that return, the failure is still recorded, and json goes on.
    [&] { QVERIFY2(run.exitCode == 0, qPrintable(run.err)); }();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    [&] { QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString())); }();
    [&] { QVERIFY(document.isArray()); }();
    // A document that is not an array gives an empty array here.
    return document.array();
}

void TestStatsCli::initTestCase()
{
    db_ = dir_.filePath(QStringLiteral("prom.mdb"));
    statsfixture::create(db_);
}

void TestStatsCli::jsonShape()
{
    // Three instruments, in the order 100-A391, 200-A391, 300-A391.
    const QJsonArray devices = json({});
    QCOMPARE(devices.size(), 3);

    const QJsonObject a = devices[0].toObject();
    // QJsonObject returns its keys sorted, so the expected list is in sorted order, not output
    // order.
    QCOMPARE(a.keys(), (QStringList{"by_class", "device", "first", "last", "last_calibration_check",
                                    "last_calibration_value", "last_self_test", "positive_share", "total"}));
    QCOMPARE(a[QStringLiteral("device")].toString(), QStringLiteral("100-A391"));
    QCOMPARE(a[QStringLiteral("total")].toInt(), 13);
    const QJsonObject byClass = a[QStringLiteral("by_class")].toObject();
    // Class keys are texts; "-1" sorts before the digits.
    QCOMPARE(byClass.keys(), (QStringList{"-1", "0", "1", "2", "3", "4", "5", "6"}));
    QCOMPARE(byClass[QStringLiteral("0")].toInt(), 2);
    QCOMPARE(byClass[QStringLiteral("1")].toInt(), 4);
    QCOMPARE(byClass[QStringLiteral("3")].toInt(), 2);
    QCOMPARE(byClass[QStringLiteral("-1")].toInt(), 1);
    QVERIFY(a[QStringLiteral("positive_share")].isDouble());
    QCOMPARE(a[QStringLiteral("positive_share")].toDouble(), 4.0 / 6.0);
    QCOMPARE(a[QStringLiteral("first")].toString(), QStringLiteral("2016-05-10 08:00:00"));
    QCOMPARE(a[QStringLiteral("last")].toString(), QStringLiteral("2016-05-18 00:00:00"));
    QCOMPARE(a[QStringLiteral("last_self_test")].toString(), QStringLiteral("2016-05-12 07:00:00"));
    QCOMPARE(a[QStringLiteral("last_calibration_check")].toString(), QStringLiteral("2016-05-13 12:00:00"));
    // The calibration value comes as text with a decimal comma, not as a JSON number.
    QCOMPARE(a[QStringLiteral("last_calibration_value")].toString(), QStringLiteral("0,48"));

    // Missing figures are null, not empty texts or zeros.
    const QJsonObject c = devices[2].toObject();
    QCOMPARE(c[QStringLiteral("device")].toString(), QStringLiteral("300-A391"));
    // 300-A391 has no calibration checks, so these figures are null.
    QVERIFY(c[QStringLiteral("positive_share")].isNull());
    QVERIFY(c[QStringLiteral("last_calibration_check")].isNull());
    QVERIFY(c[QStringLiteral("last_calibration_value")].isNull());
    QCOMPARE(c[QStringLiteral("last_self_test")].toString(), QStringLiteral("2016-05-11 09:00:00"));
    // 200-A391's share is a real 0.0, unlike the null for 300-A391.
    QCOMPARE(devices[1].toObject()[QStringLiteral("positive_share")].toDouble(), 0.0);
}

void TestStatsCli::jsonFollowsTheFilter_data()
{
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<int>("total");
    // 200-A391 has 2 tests; the week 11-17 May holds 12 tests of 100-A391 and 300-A391 and none of
    // 200-A391; an unknown number with an apostrophe gives an empty array and a sum of 0.
    QTest::newRow("one instrument") << QStringList{"--device", "200-A391"} << QStringList{"200-A391"} << 2;
    QTest::newRow("a week") << QStringList{"--from", "2016-05-11", "--to", "2016-05-17"}
                            << QStringList{"100-A391", "300-A391"} << 12;
    QTest::newRow("an unknown instrument") << QStringList{"--device", "9'9"} << QStringList{} << 0;
}

void TestStatsCli::jsonFollowsTheFilter()
{
    QFETCH(QStringList, filter);
    QFETCH(QStringList, devices);
    QFETCH(int, total);
    QStringList listed;
    int sum = 0;
    // Collects the instrument numbers in output order and adds up their totals.
    for (const QJsonValue &device : json(filter)) {
        listed.append(device[QStringLiteral("device")].toString());
        sum += device[QStringLiteral("total")].toInt();
    }
    QCOMPARE(listed, devices);
    QCOMPARE(sum, total);
}

void TestStatsCli::tableByDefault()
{
    // Without a settings file the default limit of 365 days applies, as the legend below shows.
    QFile::remove(settingsFile());
    const Run run = cli({QStringLiteral("stats"), QStringLiteral("--db"), db_});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Header, three instruments, the total; the fixture's checks are years
    // old, so the line saying what their mark means.
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines[0].startsWith(QStringLiteral("Прибор")));
    QVERIFY(lines[0].contains(QStringLiteral("попытки выдоха")));
    // The first ten cells of 100-A391's line: its number, its total of 13, then the per-class
    // counts.
    QCOMPARE(lines[1].split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 10),
             (QStringList{"100-A391", "13", "2", "4", "1", "2", "1", "1", "1", "1"}));
    // 4 of 6 as a percentage with one decimal and a decimal comma gives "66,7 %".
    QVERIFY(lines[1].contains(QStringLiteral("66,7 %")));
    QVERIFY(lines[4].startsWith(QStringLiteral("Итого")));
    // 16 is the sum of the instruments' totals: 13 for 100-A391, 2 for 200-A391 and 1 for
    // 300-A391.
    QCOMPARE(lines[4].split(QLatin1Char(' '), Qt::SkipEmptyParts).at(1), QStringLiteral("16"));
    QCOMPARE(lines[5], QStringLiteral("! поверка просрочена: ей больше 365 дн."));
}

// The limit comes from the settings the window keeps; a check exactly as old
// as the limit is still in time. The days count to today, so the limits are
// set from today's age of the fixture's checks.
void TestStatsCli::overdueCheckIsMarked_data()
{
    QTest::addColumn<int>("limitBelowAge"); // the limit is the first check's age minus this
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("at the limit") << 0 << QStringList{};
    QTest::newRow("one day past it") << 1 << QStringList{QStringLiteral("100-A391")};
    QTest::newRow("both past it") << 30 << QStringList{QStringLiteral("100-A391"), QStringLiteral("200-A391")};
}

void TestStatsCli::overdueCheckIsMarked()
{
    QFETCH(int, limitBelowAge);
    QFETCH(QStringList, marked);
    // The last checks of 100-A391 and 200-A391 are a week apart; 300-A391 has none.
    const qint64 age = QDate(2016, 5, 13).daysTo(QDate::currentDate());
    const int limit = int(age) - limitBelowAge;
    // Creates the config/korvel folder the settings file lives in.
    QDir().mkpath(QFileInfo(settingsFile()).path());
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Statistics/CheckLimitDays"), QString::number(limit));
    }
    const Run run = cli({QStringLiteral("stats"), QStringLiteral("--db"), db_});
    // Removed right after the run, before any check can fail, so later tests see the default limit
    // again.
    QFile::remove(settingsFile());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList seen;
    for (const QString &line : lines.mid(1, 3)) {
        const QStringList cells = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cells.last().endsWith(QLatin1Char('!')))
            seen.append(cells.first());
    }
    QCOMPARE(seen, marked);
    const QString legend = QStringLiteral("! поверка просрочена: ей больше %1 дн.").arg(limit);
    // The legend is the last line only when some instrument is marked, giving 6 lines instead of
    // 5.
    QCOMPARE(lines.last() == legend, !marked.isEmpty());
    QCOMPARE(lines.size(), marked.isEmpty() ? 5 : 6);
}

void TestStatsCli::refusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("an unknown option") << QStringList{"stats", "--db", "x", "--csv"} << QStringLiteral("Использование");
    QTest::newRow("missing database") << QStringList{"stats", "--db", "/nonexistent/prom.mdb"}
                                      << QStringLiteral("не найден");
    QTest::newRow("one date only") << QStringList{"stats", "--db", "x", "--from", "2016-05-01"}
                                   << QStringLiteral("вместе");
    QTest::newRow("a stray argument") << QStringList{"stats", "--db", "x", "extra"} << QStringLiteral("Использование");
}

void TestStatsCli::refusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // Every bad input must exit with 1, put the expected fragment on stderr and print nothing on
    // stdout.
    const Run run = cli(args);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(run.out, QString());
}

PROMILOG_TEST_MAIN(TestStatsCli)
#include "tst_stats_cli.moc"

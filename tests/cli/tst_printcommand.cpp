/*
 * Checks promilog-cli's print command, which renders the stored tests through a report template
 * into a PDF or an XLSX file. initTestCase fills one database with 120 tests, and the output is
 * checked by extracting it with the pdftotext and unzip tools. Other cases cover choosing the
 * template through a settings file in a private XDG_CONFIG_HOME, argument refusals, and warnings
 * about broken templates. dir_ and db_ are shared by all test slots.
 */
#include "DatabaseFixture.h"
#include "ReportFixtures.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using Outcome = testsupport::ProgramRun;

Outcome cli(const QStringList &arguments)
{
    // Reports can take longer than other commands, so the limit here is 120 s.
    return testsupport::runProgram(testsupport::binDir() + QStringLiteral("/promilog-cli"), arguments, 120000);
}

} // namespace

class TestPrintCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QList<TestRow> rows;
        // 120 tests of two instruments over ten days, stored out of list order.
        for (int i = 120; i >= 1; --i)
            rows.append(dbfixture::row(QStringLiteral("%1-A391").arg(i % 2 ? 11 : 12), i,
                                       QStringLiteral("2024-03-%1 09:00:00").arg(1 + i % 10, 2, 10, QLatin1Char('0'))));
        db_ = dir_.filePath(QStringLiteral("prom.mdb"));
        dbfixture::createWith(db_, rows);
    }

    void allListedTestsToPdf()
    {
        const QString pdf = dir_.filePath(QStringLiteral("all.pdf"));
        const Outcome outcome = cli({QStringLiteral("print"), QStringLiteral("--db"), db_, QStringLiteral("--template"),
                                     reportfixtures::defaultTemplatePath(), QStringLiteral("--pdf"), pdf});
        QCOMPARE(outcome.exitCode, 0);
        // -layout keeps each row's columns on one line, so the regular expressions below can match
        // a whole row.
        const QString text = QString::fromUtf8(reportfixtures::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        // pdftotext ends each page with a form feed, so splitting on it gives one piece per page.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 3);
        QVERIFY(pages.last().contains(QStringLiteral("Страница 3 из 3")));
        // List order: by instrument, then by test number.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b1\\s+11-A391\\s+1\\s+02\\.03\\.2024 09:00:00"))));
        // The last row, number 120, is 12-A391 test 120: 12-A391 sorts after 11-A391.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b120\\s+12-A391\\s+120\\s"))));
    }

    void filteredTestsToSpreadsheet()
    {
        const QString xlsx = dir_.filePath(QStringLiteral("some.xlsx"));
        const Outcome outcome = cli({QStringLiteral("print"), QStringLiteral("--db"), db_, QStringLiteral("--template"),
                                     reportfixtures::defaultTemplatePath(), QStringLiteral("--device"), QStringLiteral("12-A391"),
                                     QStringLiteral("--from"), QStringLiteral("2024-03-03"), QStringLiteral("--to"),
                                     QStringLiteral("2024-03-05"), QStringLiteral("--xlsx"), xlsx});
        QCOMPARE(outcome.exitCode, 0);
        // Reads the first worksheet's XML straight out of the XLSX archive.
        const QString sheet = QString::fromUtf8(reportfixtures::run(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")}));
        // Even numbers whose day (1 + n % 10) is 3 or 5: n ends in 2 or 4.
        QCOMPARE(sheet.count(QStringLiteral("<row ")), 24);
        QVERIFY(!sheet.contains(QStringLiteral("11-A391")));
        QVERIFY(sheet.contains(QStringLiteral("<t>03.03.2024 09:00:00</t>")));
        QVERIFY(sheet.contains(QStringLiteral("<t>05.03.2024 09:00:00</t>")));
    }

    // Without --template the setting ReportTemplate chooses, as in the window:
    // a bare name beside the default template, or a path.
    void settingChoosesTheTemplate_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("absent");
        const QStringList protocol{QStringLiteral("Протокол по приборам"), QStringLiteral("Прибор № 11-A391"),
                                   QStringLiteral("Тестов прибора № 12-A391: 60"), QStringLiteral("Всего тестов: 120")};
        QTest::newRow("not set: the default") << QString() << QStringList{QStringLiteral("Протокол результатов тестов")}
                                              << QStringLiteral("Прибор №");
        QTest::newRow("the shipped protocol by instrument")
            << QStringLiteral("report-instruments.fr3") << protocol << QStringLiteral("Протокол результатов тестов");
        QTest::newRow("a path") << testsupport::sourceDir() + QStringLiteral("/platform/report/report-instruments.fr3")
                                << protocol << QStringLiteral("Протокол результатов тестов");
    }
    void settingChoosesTheTemplate()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, expected);
        QFETCH(QString, absent);
        QTemporaryDir config;
        if (!setting.isEmpty()) {
            // The settings object is destroyed at the end of this block, which writes the INI file
            // before the program starts.
            QSettings settings(config.filePath(QStringLiteral("korvel/Promilog.conf")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("ReportTemplate"), setting);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program looks for its settings under this folder, so the user's real settings are
        // never read.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        const QString pdf = dir_.filePath(QStringLiteral("chosen.pdf"));
        const Outcome outcome = testsupport::runProgram(
            testsupport::binDir() + QStringLiteral("/promilog-cli"),
            {QStringLiteral("print"), QStringLiteral("--db"), db_, QStringLiteral("--pdf"), pdf}, 120000, environment);
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
        const QString text = QString::fromUtf8(reportfixtures::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        for (const QString &wanted : expected)
            QVERIFY2(text.contains(wanted), qPrintable(wanted));
        // Each row also names a heading that must not appear, which shows the other template was
        // not used.
        QVERIFY(!text.contains(absent));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // No row should get far enough to write this file; refusals() checks that it never
        // appears.
        const QString pdf = QStringLiteral("/tmp/never-written.pdf");
        // "x" and "y" are not real files: the first two refusals come from the argument check
        // alone.
        QTest::newRow("no output") << QStringList{QStringLiteral("--db"), QStringLiteral("x"), QStringLiteral("--template"), QStringLiteral("y")}
                                   << QStringLiteral("Использование");
        QTest::newRow("both outputs") << QStringList{QStringLiteral("--db"), QStringLiteral("x"), QStringLiteral("--template"),
                                                     QStringLiteral("y"), QStringLiteral("--pdf"), pdf, QStringLiteral("--xlsx"), pdf}
                                      << QStringLiteral("Использование");
        QTest::newRow("missing template") << QStringList{QStringLiteral("--db"), QStringLiteral("x"), QStringLiteral("--template"),
                                                         QStringLiteral("/nonexistent/report.fr3"), QStringLiteral("--pdf"), pdf}
                                          << QStringLiteral("Нет файла шаблона");
        QTest::newRow("bad date") << QStringList{QStringLiteral("--db"), QStringLiteral("x"), QStringLiteral("--template"),
                                                 QStringLiteral("y"), QStringLiteral("--from"), QStringLiteral("2024-13-01"),
                                                 QStringLiteral("--to"), QStringLiteral("2024-03-01"), QStringLiteral("--pdf"), pdf}
                                  << QStringLiteral("Неверная дата");
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The rows leave out the command name, which is added here.
        const Outcome outcome = cli(QStringList{QStringLiteral("print")} + arguments);
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/never-written.pdf")));
    }

    // What the operator hears about a template that cannot print as meant.
    void templateProblemsAreNamed_data()
    {
        QTest::addColumn<QByteArray>("pageContent");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // The rows combine these two pieces: one leaves out the data band, one leaves out the
        // footer, and one has both but nothing visible.
        const QByteArray data = "<TfrxMasterData Name=\"MasterData1\" Height=\"20\" DataSet=\"frxMainDBDataset\"/>";
        const QByteArray footer = "<TfrxPageFooter Name=\"ReportPageFooter\" Height=\"20\"/>";
        QTest::newRow("no data band") << footer << 1 << QStringLiteral("нет полосы данных MasterData1");
        QTest::newRow("no page footer") << data << 1 << QStringLiteral("нет подвала страницы ReportPageFooter");
        QTest::newRow("nothing visible on the pages")
            << data + footer << 1 << QStringLiteral("нет ни одного видимого объекта");
        // The only case that still prints: exit 0, with a warning that the memo printed without a
        // value.
        QTest::newRow("a memo that cannot be evaluated")
            << data + "<TfrxReportSummary Name=\"S\" Height=\"20\"><TfrxMemoView Name=\"Total\" Width=\"200\" "
                      "Height=\"20\" Text=\"Итого: [SUM(&#60;frxMainDBDataset.&#34;DeviceID&#34;&#62;,MasterData1)]\"/>"
                      "</TfrxReportSummary>" + footer
            << 0 << QStringLiteral("Надпись «Total» напечатана без значения");
    }
    void templateProblemsAreNamed()
    {
        QFETCH(QByteArray, pageContent);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString other = dir_.filePath(QStringLiteral("other.fr3"));
        QFile file(other);
        // Truncate gives each data row a fresh file, since all rows share the same path.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage Name=\"Page1\">" + pageContent
                   + "</TfrxReportPage></TfrxReport>");
        file.close();
        const Outcome outcome = cli({QStringLiteral("print"), QStringLiteral("--db"), db_, QStringLiteral("--template"), other,
                                     QStringLiteral("--pdf"), dir_.filePath(QStringLiteral("x.pdf"))});
        QCOMPARE(outcome.exitCode, exitCode);
        QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
        // Said once, not once per row.
        QCOMPARE(outcome.err.count(message), 1);
    }

private:
    // Created with the test object and kept for the whole run. It holds prom.mdb and every output
    // file.
    QTemporaryDir dir_;
    // Set in initTestCase. Every print run in this class reads this one database.
    QString db_;
};

PROMILOG_TEST_MAIN(TestPrintCommand)
#include "tst_printcommand.moc"

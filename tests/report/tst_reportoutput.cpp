/*
 * Checks that a prepared report comes out right as PDF and as an XLSX workbook, reading each file
 * back with external tools: pdfinfo and pdftotext for the PDF, unzip plus QXmlStreamReader for the
 * workbook. Most tests fill a MemoryDataset named frxMainDBDataset with fixture rows, prepare
 * pages from a template, and write them with writePdf or writeXlsx. The tests then compare page
 * counts, visible text, cell values and cell attributes. Other tests cover a non-UTF-8 printer
 * name in the template, progress callbacks, cancellation and unwritable targets. For cancellation
 * and unwritable targets, the tests expect that no file is left, or that the old file stays
 * unchanged.
 */
#include "ReportFixtures.h"
#include "TestSupport.h"

#include "report/PdfOutput.h"
#include "report/ReportError.h"
#include "report/TemplateReader.h"
#include "report/XlsxExport.h"

#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace reportfixtures;

namespace {

// Cell text read back from a worksheet, plus two flags gathered over every cell.
struct Sheet {
    // One list per row element, with each cell placed at its column index and earlier gaps filled
    // with empty strings.
    QList<QStringList> rows;
    // True while every cell so far has type "s" (shared string) or "inlineStr"; any number,
    // boolean or untyped cell makes it false for good.
    bool allText = true;
    // Becomes true once any cell has an s (style index) attribute.
    bool anyStyle = false;
};

// Reads the first worksheet back, shared or inline strings alike.
Sheet readSheet(const QString &path)
{
    // Every t element of the shared-string table, in order, so that a cell of type s can look up
    // its text by index.
    QStringList shared;
    QXmlStreamReader strings(run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/sharedStrings.xml")}));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("t"))
            shared.append(strings.readElementText());

    Sheet sheet;
    // The worksheet XML from inside the zip; the rows and cells are read in document order.
    QXmlStreamReader xml(run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")}));
    // The type and column of the current c element; they stay set until the next cell so that the
    // following v or t element can use them.
    QString type;
    int column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            // A c element always follows its row element, so rows.last() below always has a row to
            // write into.
            sheet.rows.append(QStringList());
        } else if (xml.name() == QLatin1String("c")) {
            type = xml.attributes().value(QLatin1String("t")).toString();
            sheet.allText = sheet.allText && (type == QLatin1String("s") || type == QLatin1String("inlineStr"));
            sheet.anyStyle = sheet.anyStyle || xml.attributes().hasAttribute(QLatin1String("s"));
            const QString ref = xml.attributes().value(QLatin1String("r")).toString();
            // Only the first letter of the reference is used, which covers columns A to Z; for
            // example, "C7" gives column 2.
            column = ref.at(0).unicode() - 'A';
        } else if (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")) {
            // v holds the value, or the shared-string index for a cell of type s; t holds the text
            // of an inline string.
            const QString text = xml.readElementText();
            QStringList &row = sheet.rows.last();
            while (row.size() <= column)
                row.append(QString());
            // For a shared index outside the table, value() returns an empty string.
            row[column] = type == QLatin1String("s") ? shared.value(text.toInt()) : text;
        }
    }
    return sheet;
}

} // namespace

class TestReportOutput : public QObject {
    Q_OBJECT
private slots:
    // With 100 sample tests, the default template fills three pages; the PDF must have the same
    // count and the expected texts on the right pages.
    void pdfPagesAndText()
    {
        QTemporaryDir dir;
        Report report;
        MemoryDataset data(QStringLiteral("frxMainDBDataset"), sampleTests(100));
        const PreparedReport pages = prepareDefault(report, data);
        // PreparedReport::pages reports its size as std::size_t, so the expected count needs the
        // same type for QCOMPARE.
        QCOMPARE(pages.pages.size(), std::size_t(3));
        const QString pdf = dir.filePath(QStringLiteral("Promlog.pdf"));
        writePdf(pages, pdf);

        const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))), qPrintable(info));

        // The -layout option keeps the columns of a row on one line, which the row regexes below
        // rely on.
        const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        QVERIFY(text.contains(QStringLiteral("Протокол результатов тестов")));
        QVERIFY(text.contains(QStringLiteral("Дата печати: 01.03.2024 10:00:00")));
        QVERIFY(text.contains(QStringLiteral("Страница 1 из 3")));
        QVERIFY(text.contains(QStringLiteral("Страница 3 из 3")));
        QVERIFY(text.contains(QStringLiteral("Поверка")));
        // The first row in full, as the operator reads it on paper.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b1\\s+101-A391\\s+1\\s+17\\.05\\.2016 14:06:10\\s+0,00"))),
                 qPrintable(text.left(1500)));
        // The last row, test 100, is also present in the output.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b100\\s+101-A391\\s+100\\s"))));
        // pdftotext ends each page with a form feed; SkipEmptyParts drops the empty piece after
        // the last one, which leaves one entry per page.
        const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pageTexts.size(), 3);
        // The second page repeats the column header but not the print date, so the title with the
        // date appears only on the first page.
        QVERIFY(pageTexts.at(1).contains(QStringLiteral("Дата и время")));
        QVERIFY(!pageTexts.at(1).contains(QStringLiteral("Дата печати")));
    }

    // A printer's name saved in the code page must not garble the rest.
    void codePagePrinterNameKeepsRussianText()
    {
        QTemporaryDir dir;
        QFile shipped(defaultTemplatePath());
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QByteArray content = shipped.readAll();
        // The printer name is inserted into the shipped template as raw bytes that are not UTF-8;
        // the memos elsewhere in the file must still decode as Russian text.
        content.replace("<TfrxReport ", "<TfrxReport PrintOptions.Printer=\"Canon LBP2900 (\xEA\xEE\xEF\xE8\xFF 1)\" ");
        const QString path = dir.filePath(QStringLiteral("report.fr3"));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.write(content);
        saved.close();

        Report report;
        // loadFromFile returns true here, so a mixed encoding is not treated as a broken file.
        QVERIFY(report.loadFromFile(path));
        MemoryDataset data(QStringLiteral("frxMainDBDataset"), sampleTests(7));
        report.addDataset(&data);
        const QString pdf = dir.filePath(QStringLiteral("Promlog.pdf"));
        writePdf(report.prepare(), pdf);
        const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        QVERIFY2(text.contains(QStringLiteral("Протокол результатов тестов")), qPrintable(text.left(300)));
        QVERIFY(text.contains(QStringLiteral("Поверка")));
        QVERIFY(text.contains(QStringLiteral("Прибор, зав. №")));
    }

    // The shipped protocol by instrument: a group per instrument in list
    // order with its counts per result class, and the total at the end.
    void protocolByInstrument()
    {
        QTemporaryDir dir;
        Report report;
        // This template is the per-instrument protocol shipped with the program, loaded from the
        // source tree.
        QVERIFY(report.loadFromFile(testsupport::sourceDir() + QStringLiteral("/platform/report/report-instruments.fr3")));
        QVERIFY(report.findBand(QStringLiteral("MasterData1")));
        QVERIFY(report.findObject(QStringLiteral("ReportPageFooter")));
        const QList<MemoryDataset::Row> rows = sampleTestsByInstrument(60);
        MemoryDataset data(QStringLiteral("frxMainDBDataset"), rows);
        report.addDataset(&data);
        const PreparedReport pages = report.prepare();
        // An empty notes list means preparation raised nothing to report; on failure the notes are
        // printed.
        QVERIFY2(pages.notes.isEmpty(), qPrintable(pages.notes.join(QLatin1Char('\n'))));
        const QString pdf = dir.filePath(QStringLiteral("instruments.pdf"));
        writePdf(pages, pdf);
        const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));

        // The expected results come from the same rows the report is built from: counts per result
        // code for each device.
        QMap<QString, QMap<int, int>> classes;
        // Devices in order of first appearance, which is the order the groups must follow in the
        // PDF.
        QStringList order;
        for (const MemoryDataset::Row &row : rows) {
            const QString device = row.value(QStringLiteral("DeviceID")).toString();
            if (!order.contains(device))
                order.append(device);
            ++classes[device][row.value(QStringLiteral("ResultCode")).toInt()];
        }
        // Each heading must be found after the previous one; starting at -1 lets the first heading
        // sit anywhere, including position 0.
        qsizetype previous = -1;
        for (const QString &device : order) {
            const QString heading = QStringLiteral("Прибор № ") + device;
            QVERIFY2(text.indexOf(heading) > previous, qPrintable(heading));
            previous = text.indexOf(heading);
            const QMap<int, int> &counts = classes[device];
            int total = 0;
            // Iterating a QMap visits the values, so this sums the counts over all result codes
            // for the device.
            for (const int count : counts)
                total += count;
            QVERIFY(text.contains(QStringLiteral("Тестов прибора № %1: %2").arg(device).arg(total)));
            // value() gives 0 for a result code the device never had; the expected line holds
            // codes 0, 1 and 3, and fixes the autotest count at 0.
            QVERIFY2(text.contains(QStringLiteral("без алкоголя: %1; с алкоголем: %2; автотест: 0; поверка: %3")
                                       .arg(counts.value(0))
                                       .arg(counts.value(1))
                                       .arg(counts.value(3))),
                     qPrintable(device));
        }
        // The grand total must equal the 60 rows passed in, and the footer must give the real page
        // count.
        QVERIFY(text.contains(QStringLiteral("Всего тестов: 60")));
        QVERIFY(text.contains(QStringLiteral("Страница 1 из %1").arg(pages.pages.size())));
    }

    void pdfToAnUnwritablePlaceThrows()
    {
        Report report;
        MemoryDataset data(QStringLiteral("frxMainDBDataset"), sampleTests(1));
        const PreparedReport pages = prepareDefault(report, data);
        // A folder that does not exist makes writePdf throw ReportError rather than return
        // quietly.
        QVERIFY_THROWS_EXCEPTION(ReportError, writePdf(pages, QStringLiteral("/nonexistent-folder/x.pdf")));
    }

    void spreadsheetHoldsDataRowsAsText()
    {
        QTemporaryDir dir;
        Report report;
        MemoryDataset data(QStringLiteral("frxMainDBDataset"), sampleTests(100));
        const PreparedReport pages = prepareDefault(report, data);
        const QString path = dir.filePath(QStringLiteral("Promlog.xlsx"));
        QList<int> progress;
        // The callback returns true, meaning "go on", only when total is 100, the number of data
        // rows; any other total cancels the export, and writeXlsx then returns false.
        QVERIFY(writeXlsx(pages, path, [&](int done, int total) {
            progress.append(done);
            return total == 100;
        }));
        // The last progress call must report all 100 rows done.
        QCOMPARE(progress.last(), 100);

        const Sheet sheet = readSheet(path);
        QCOMPARE(sheet.rows.size(), 100); // data bands only: no title, header or footer
        // The cells match the first PDF row, including the comma decimal, because they are written
        // as the report's formatted text.
        QCOMPARE(sheet.rows.first(), (QStringList{QStringLiteral("1"), QStringLiteral("101-A391"), QStringLiteral("1"),
                                                  QStringLiteral("17.05.2016 14:06:10"), QStringLiteral("0,00")}));
        // The seventh row has "Поверка" in its sixth column.
        QCOMPARE(sheet.rows.at(6).value(5), QStringLiteral("Поверка"));
        QCOMPARE(sheet.rows.last().value(2), QStringLiteral("100"));
        // Every value is stored as a string and no cell carries a style, so the sheet holds plain
        // data only.
        QVERIFY(sheet.allText);
        QVERIFY(!sheet.anyStyle);
    }

    // Data only: a band whose texts all came out empty takes no line, and
    // the sheet shows no grid lines.
    void spreadsheetLeavesOutEmptyLinesAndGridLines()
    {
        QTemporaryDir dir;
        Report report;
        report.setTemplate(readTemplate("<TfrxReport><TfrxReportPage Name=\"Page1\">"
                                        "<TfrxMasterData Name=\"MasterData1\" Height=\"20\" DataSet=\"frxMainDBDataset\">"
                                        "<TfrxMemoView Width=\"100\" Height=\"20\" Text=\"[frxMainDBDataset.DeviceID]\"/>"
                                        "</TfrxMasterData></TfrxReportPage></TfrxReport>"));
        // The middle row's DeviceID is empty, so the band's only memo prints nothing for it.
        MemoryDataset data(QStringLiteral("frxMainDBDataset"),
                           {{{QStringLiteral("DeviceID"), QStringLiteral("101-A391")}},
                            {{QStringLiteral("DeviceID"), QString()}},
                            {{QStringLiteral("DeviceID"), QStringLiteral("102-A391")}}});
        report.addDataset(&data);
        const QString path = dir.filePath(QStringLiteral("Promlog.xlsx"));
        QVERIFY(writeXlsx(report.prepare(), path));

        const Sheet sheet = readSheet(path);
        // Only the two non-empty bands become rows; the empty one leaves no blank row between
        // them.
        QCOMPARE(sheet.rows, (QList<QStringList>{{QStringLiteral("101-A391")}, {QStringLiteral("102-A391")}}));
        const QByteArray xml = run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
        // The grid-line setting is checked in the raw worksheet XML, because readSheet does not
        // record it.
        QVERIFY2(xml.contains("showGridLines=\"0\""), xml.constData());
    }

    // With 2500 rows, a callback that returns false cancels the export; writeXlsx must return
    // false and leave no file, not even a partial one.
    void cancelledExportLeavesNoFile()
    {
        QTemporaryDir dir;
        Report report;
        MemoryDataset data(QStringLiteral("frxMainDBDataset"), sampleTests(2500));
        const PreparedReport pages = prepareDefault(report, data);
        const QString path = dir.filePath(QStringLiteral("Promlog.xlsx"));
        QVERIFY(!writeXlsx(pages, path, [](int, int) { return false; }));
        QVERIFY(!QFile::exists(path));
    }

    void unwritableSpreadsheetThrowsAndKeepsWhatWasThere()
    {
        QTemporaryDir dir;
        Report report;
        MemoryDataset data(QStringLiteral("frxMainDBDataset"), sampleTests(3));
        const PreparedReport pages = prepareDefault(report, data);
        // A missing folder makes writeXlsx throw, as writePdf does.
        QVERIFY_THROWS_EXCEPTION(ReportError, writeXlsx(pages, QStringLiteral("/nonexistent-folder/x.xlsx")));

        // A file the operator may not replace stays as it was.
        const QString path = dir.filePath(QStringLiteral("locked.xlsx"));
        QFile locked(path);
        QVERIFY(locked.open(QIODevice::WriteOnly));
        locked.write("old");
        locked.close();
        // Owner-read-only permission, so a normal user cannot open the file for writing.
        QVERIFY(locked.setPermissions(QFileDevice::ReadOwner));
        // Some users can still write a read-only file; the rest of the test would prove nothing
        // for them, so it is skipped.
        if (QFileInfo(path).isWritable())
            QSKIP("running with rights that ignore file permissions");
        // Replacing the file fails with ReportError, and the check below reads back the original
        // three bytes.
        QVERIFY_THROWS_EXCEPTION(ReportError, writeXlsx(pages, path));
        QVERIFY(locked.open(QIODevice::ReadOnly));
        QCOMPARE(locked.readAll(), QByteArray("old"));
    }
};

// The test class is declared in this .cpp file, so its meta-object code comes from the moc file
// included after this line.
PROMILOG_TEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"

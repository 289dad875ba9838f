/*
 * Prints a three-page report prepared from 100 sample tests to a PDF through printPages. It then
 * uses pdftotext to check which pages came out, by their footers. Each row gives the dialog's page
 * range, with 0 meaning none, and the footers expected in order.
 */
#include "ReportFixtures.h"
#include "TestSupport.h"

#include "preview/PrinterOutput.h"

#include <QPrinter>
#include <QTemporaryDir>

using namespace reportfixtures;

class TestPrinter : public QObject {
    Q_OBJECT
private slots:
    // What the print dialog hands the printer: a page range, or all pages.
    void printerGetsTheChosenPages_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("footers");
        // Footers read page N of 3; a range reaching past page 3 prints only the pages that exist.
        QTest::newRow("all pages") << 0 << 0
                                   << QStringList{QStringLiteral("Страница 1 из 3"), QStringLiteral("Страница 2 из 3"),
                                                  QStringLiteral("Страница 3 из 3")};
        QTest::newRow("pages 2 to 3") << 2 << 3
                                      << QStringList{QStringLiteral("Страница 2 из 3"), QStringLiteral("Страница 3 из 3")};
        QTest::newRow("range beyond the last page") << 3 << 9 << QStringList{QStringLiteral("Страница 3 из 3")};
    }
    void printerGetsTheChosenPages()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, footers);
        QTemporaryDir dir;
        Report report;
        MemoryDataset data(QStringLiteral("frxMainDBDataset"), sampleTests(100));
        const PreparedReport pages = prepareDefault(report, data);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        // Without a range the printer keeps its default and prints every page.
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        QVERIFY(printPages(pages, printer));
        const QString text = QString::fromUtf8(
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), printer.outputFileName(), QStringLiteral("-")}));
        // pdftotext ends each page with a form feed; SkipEmptyParts drops the empty piece after
        // the last one.
        const QStringList printed = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(printed.size(), footers.size());
        for (int i = 0; i < footers.size(); ++i)
            QVERIFY2(printed.at(i).contains(footers.at(i)), qPrintable(footers.at(i)));
    }
};

PROMILOG_TEST_MAIN(TestPrinter)
#include "tst_printer.moc"

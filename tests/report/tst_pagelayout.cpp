/*
 * Tests how layoutReport breaks a template's bands into pages. The template has a title, a column
 * header, a data band and a page footer, with extra bands spliced in per test. Helpers build that
 * template and a memory dataset, lay them out, and count rows, texts or item tops per page.
 * Several tests also write the report as a PDF and read its text back with pdftotext, so that the
 * PDF output is checked along with the layout.
 */
#include "MemoryDataset.h"
#include "ReportFixtures.h"
#include "TestSupport.h"

#include "report/PageLayout.h"
#include "report/PdfOutput.h"
#include "report/ReportError.h"
#include "report/TemplateReader.h"

#include <QTemporaryDir>

namespace {

// A page of 100 mm with no margins is 377.95 px: a 37.95 px footer leaves
// exactly 340 px, so 14 rows of 20 px fill the first page (title 20 and
// column header 40 above them) and 15 rows every later page. The bands are
// given out of order on purpose: the kind decides where a band goes.
QByteArray layoutTemplate(const QByteArray &extraBands = {})
{
    // The extra bands are spliced in just before the page's closing tag, after the four fixed
    // bands.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
 <TfrxReportPage Name="Page1" PaperWidth="100" PaperHeight="100" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
  <TfrxPageFooter Name="ReportPageFooter" Top="0" Width="377" Height="37.95275590551">
   <TfrxMemoView Name="PageMemo" Width="377" Height="20" Text="Страница [Page#] из [TotalPages#]"/>
  </TfrxPageFooter>
  <TfrxMasterData Name="MasterData1" Top="20" Width="377" Height="20" DataSet="frxMainDBDataset">
   <TfrxMemoView Name="Row" Width="100" Height="20" Text="[frxMainDBDataset.&#34;SerialNo&#34;]"/>
  </TfrxMasterData>
  <TfrxColumnHeader Name="ColumnHeader1" Top="60" Width="377" Height="40">
   <TfrxMemoView Width="100" Height="20" Text="Номер"/>
  </TfrxColumnHeader>
  <TfrxReportTitle Name="ReportTitle1" Top="300" Width="377" Height="20">
   <TfrxMemoView Width="300" Height="20" Text="Заголовок"/>
  </TfrxReportTitle>)" + extraBands + R"(
 </TfrxReportPage>
</TfrxReport>)";
}

// One row per number, SerialNo counting from 1, so printed serials can be matched against the
// range 1 to count.
QList<MemoryDataset::Row> rows(int count)
{
    QList<MemoryDataset::Row> list;
    for (int i = 1; i <= count; ++i)
        list.append({{QStringLiteral("SerialNo"), i}});
    return list;
}

// One entry per page, zero included, counting the data bands placed on it.
QList<int> rowsPerPage(const PreparedReport &report)
{
    QList<int> counts;
    for (const PreparedPage &page : report.pages) {
        int count = 0;
        for (const PlacedBand &band : page.bands)
            count += band.band->kind == BandKind::MasterData;
        counts.append(count);
    }
    return counts;
}

// Items of a placed band run from firstItem up to endItem, excluded; texts come out in band order,
// then item order.
QStringList textsOf(const PreparedPage &page, BandKind kind)
{
    QStringList texts;
    for (const PlacedBand &band : page.bands)
        if (band.band->kind == kind)
            for (int i = band.firstItem; i < band.endItem; ++i)
                texts.append(page.items[std::size_t(i)].text);
    return texts;
}

// The template is kept beside the report, so the bands that the report's placed bands point at
// through band.band live as long as it does.
struct Prepared {
    std::shared_ptr<ReportTemplate> source;
    PreparedReport report;
};

Prepared prepareFrom(const QByteArray &content, const QList<MemoryDataset::Row> &dataRows, bool footerVisible = true)
{
    Prepared out;
    out.source = readTemplate(content);
    // Visibility is set on the parsed template before layout, so a hidden footer takes no room at
    // all.
    out.source->find(QStringLiteral("ReportPageFooter"))->visible = footerVisible;
    MemoryDataset data(QStringLiteral("frxMainDBDataset"), dataRows);
    DatasetList datasets;
    datasets.add(&data);
    // The local dataset goes out of scope on return; layout has read all it needs by then.
    out.report = layoutReport(out.source, datasets, {});
    return out;
}

Prepared prepare(int rowCount, bool footerVisible, const QByteArray &extraBands = {})
{
    return prepareFrom(layoutTemplate(extraBands), rows(rowCount), footerVisible);
}

// The text of each page of the report's PDF.
QStringList pdfPages(const PreparedReport &report)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    writePdf(report, pdf);
    // With "-" pdftotext writes to standard output and ends every page with a form feed.
    const QString text = QString::fromUtf8(reportfixtures::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    QStringList pages = text.split(QLatin1Char('\f'));
    pages.removeLast(); // after the last page's form feed
    return pages;
}

// The tops of a band kind's items on a page.
QList<double> topsOf(const PreparedPage &page, BandKind kind)
{
    QList<double> tops;
    for (const PlacedBand &band : page.bands)
        if (band.band->kind == kind)
            for (int i = band.firstItem; i < band.endItem; ++i)
                tops.append(page.items[std::size_t(i)].rect.top());
    return tops;
}

// The bands the tests below add to the page. (Kept out of the test class:
// the meta-object compiler misreads "#" inside raw strings there.)
const QByteArray columnFooterBand = R"(
  <TfrxColumnFooter Name="ColumnFooter1" Top="0" Width="377" Height="20">
   <TfrxMemoView Width="300" Height="20" Text="Конец колонки [Page#]"/>
  </TfrxColumnFooter>)";

// Child1 follows the data band; the hidden Child2 passes the chain on to
// Child3, which names Child1 again.
const QByteArray childBands = R"(
  <TfrxChild Name="Child1" Top="0" Width="377" Height="20" Child="Child2">
   <TfrxMemoView Width="300" Height="20" Text="Примечание к [frxMainDBDataset.&#34;SerialNo&#34;]"/>
  </TfrxChild>
  <TfrxChild Name="Child2" Top="0" Width="377" Height="20" Visible="False" Child="Child3">
   <TfrxMemoView Width="300" Height="20" Text="скрыто"/>
  </TfrxChild>
  <TfrxChild Name="Child3" Top="0" Width="377" Height="20" Child="Child1">
   <TfrxMemoView Width="300" Height="20" Text="и ещё"/>
  </TfrxChild>)";

// A group header that starts a new page each time the device changes.
const QByteArray groupOnItsOwnPage = R"(
  <TfrxGroupHeader Name="GroupHeader1" Top="0" Width="377" Height="20" StartNewPage="True"
                   Condition="frxMainDBDataset.&#34;DeviceID&#34;">
   <TfrxMemoView Width="300" Height="20" Text="Прибор [frxMainDBDataset.&#34;DeviceID&#34;]"/>
  </TfrxGroupHeader>)";

} // namespace

class TestPageLayout : public QObject {
    Q_OBJECT
private slots:
    void rowsFillPages_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<bool>("footerVisible");
        QTest::addColumn<QList<int>>("expected");
        // Even with no rows the title, header and footer make one page.
        QTest::newRow("no rows: one page with headers") << 0 << true << QList<int>{0};
        QTest::newRow("rows exactly fill the first page") << 14 << true << QList<int>{14};
        QTest::newRow("one row more starts a page") << 15 << true << QList<int>{14, 1};
        QTest::newRow("rows exactly fill two pages") << 29 << true << QList<int>{14, 15};
        QTest::newRow("three pages") << 30 << true << QList<int>{14, 15, 1};
        // Without the 37.95 px footer the first page has 377.95 - 60 = 317.95 px, room for 15 rows
        // of 20 px (300) but not 16 (320).
        QTest::newRow("hidden footer leaves its room to rows") << 15 << false << QList<int>{15};
    }
    void rowsFillPages()
    {
        QFETCH(int, rowCount);
        QFETCH(bool, footerVisible);
        QFETCH(QList<int>, expected);
        // Besides the per-page counts, the serials read across all pages must give 1..rowCount in
        // order, none lost or repeated at a break.
        const Prepared prepared = prepare(rowCount, footerVisible);
        QCOMPARE(rowsPerPage(prepared.report), expected);

        // Rows keep the dataset's order across pages.
        QStringList serials;
        for (const PreparedPage &page : prepared.report.pages)
            serials += textsOf(page, BandKind::MasterData);
        QStringList wanted;
        for (int i = 1; i <= rowCount; ++i)
            wanted.append(QString::number(i));
        QCOMPARE(serials, wanted);
    }

    void bandsGoWhereTheirKindSays()
    {
        // 20 rows: 14 fill the first page and 6 go on the second.
        const Prepared prepared = prepare(20, true);
        const auto &pages = prepared.report.pages;
        QCOMPARE(pages.size(), std::size_t(2));
        QCOMPARE(textsOf(pages[0], BandKind::ReportTitle), QStringList{QStringLiteral("Заголовок")});
        QVERIFY(textsOf(pages[1], BandKind::ReportTitle).isEmpty());
        for (const PreparedPage &page : pages) {
            QCOMPARE(textsOf(page, BandKind::ColumnHeader), QStringList{QStringLiteral("Номер")});
            // The footer stands at the foot of the page however full it is.
            QCOMPARE(page.bands.back().band->kind, BandKind::PageFooter);
            // 377.95 - 37.95 = 340, so the footer's memo stands at 340 px on every page.
            QVERIFY(qAbs(page.items.back().rect.top() - 340.0) < 0.01);
        }
        const PreparedPage &first = pages[0];
        QCOMPARE(first.bands[0].band->kind, BandKind::ReportTitle);
        QCOMPARE(first.bands[1].band->kind, BandKind::ColumnHeader);
        // Item 0 is the title at 0, item 1 the header at 20 under the 20 px title, items 2 and 3
        // the first two rows at 60 and 80 under the 40 px header.
        QCOMPARE(first.items[1].rect.top(), 20.0);
        QCOMPARE(first.items[2].rect.top(), 60.0);
        QCOMPARE(first.items[3].rect.top(), 80.0);
    }

    void pageNumbers_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QStringList>("footers");
        // TotalPages# needs the final page count, so every footer must know it even though it is
        // placed page by page.
        QTest::newRow("one page") << 3 << QStringList{QStringLiteral("Страница 1 из 1")};
        QTest::newRow("three pages") << 30
                                     << QStringList{QStringLiteral("Страница 1 из 3"), QStringLiteral("Страница 2 из 3"),
                                                    QStringLiteral("Страница 3 из 3")};
    }
    void pageNumbers()
    {
        QFETCH(int, rowCount);
        QFETCH(QStringList, footers);
        const Prepared prepared = prepare(rowCount, true);
        QStringList printed;
        for (const PreparedPage &page : prepared.report.pages)
            printed += textsOf(page, BandKind::PageFooter);
        QCOMPARE(printed, footers);
    }

    void hiddenFooterIsNotPrinted()
    {
        const Prepared prepared = prepare(3, false);
        QCOMPARE(prepared.report.pages.size(), std::size_t(1));
        QVERIFY(textsOf(prepared.report.pages[0], BandKind::PageFooter).isEmpty());
    }

    void summaryFollowsTheLastRow_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("summaryPage");
        // 13 rows take 260 of the first page's 280 px (340 - 60), leaving 20 for the summary; 14
        // rows fill all 280, so the summary goes to a new page.
        QTest::newRow("fits under the rows") << 13 << 1;
        QTest::newRow("rows fill the page: summary on a new one") << 14 << 2;
    }
    void summaryFollowsTheLastRow()
    {
        QFETCH(int, rowCount);
        QFETCH(int, summaryPage);
        const Prepared prepared = prepare(rowCount, true, R"(
  <TfrxReportSummary Name="Summary" Top="0" Width="377" Height="20">
   <TfrxMemoView Width="300" Height="20" Text="Итого"/>
  </TfrxReportSummary>)");
        const auto &pages = prepared.report.pages;
        QCOMPARE(int(pages.size()), summaryPage);
        QCOMPARE(textsOf(pages.back(), BandKind::ReportSummary), QStringList{QStringLiteral("Итого")});
        // A page that starts after the data still carries the headers and footer.
        QCOMPARE(textsOf(pages.back(), BandKind::ColumnHeader).size(), 1);
        QCOMPARE(textsOf(pages.back(), BandKind::PageFooter).size(), 1);
    }

    // The column footer closes the column of every page right above the
    // page footer, and its height comes off the rows' room: 13 rows under the
    // title, 14 on a later page.
    void columnFooterClosesEveryPage()
    {
        // First page: 280 - 20 = 260 px, 13 rows; later pages: 340 - 40 - 20 = 280 px, 14 rows; 30
        // - 13 - 14 leaves 3. The footer stands at 340 - 20 = 320.
        const Prepared prepared = prepare(30, true, columnFooterBand);
        QCOMPARE(rowsPerPage(prepared.report), (QList<int>{13, 14, 3}));
        // The PDF text is checked as well, so the page number inside the column footer must be
        // filled in by the output too.
        const QStringList pdf = pdfPages(prepared.report);
        QCOMPARE(pdf.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const PreparedPage &page = prepared.report.pages[std::size_t(i)];
            const QString footer = QStringLiteral("Конец колонки %1").arg(i + 1);
            QCOMPARE(textsOf(page, BandKind::ColumnFooter), QStringList{footer});
            const QList<double> tops = topsOf(page, BandKind::ColumnFooter);
            QVERIFY(tops.size() == 1 && qAbs(tops.front() - 320) < 0.01);
            QVERIFY2(pdf[i].contains(footer), qPrintable(pdf[i]));
        }
    }

    // A chain of child bands follows every row; a hidden child passes the
    // chain on, and a chain that loops back ends.
    void childBandsFollowTheirBand()
    {
        QByteArray content = layoutTemplate(childBands);
        // The data band gets its Child attribute by rewriting its opening tag in the template
        // text.
        content.replace("DataSet=\"frxMainDBDataset\">", "DataSet=\"frxMainDBDataset\" Child=\"Child1\">");
        const int rowCount = 8;
        const Prepared prepared = prepareFrom(content, rows(rowCount));
        QStringList printed;
        QStringList expected;
        for (const PreparedPage &page : prepared.report.pages)
            for (const PlacedBand &band : page.bands)
                if (band.band->kind == BandKind::MasterData || band.band->kind == BandKind::Child)
                    for (int i = band.firstItem; i < band.endItem; ++i)
                        printed.append(page.items[std::size_t(i)].text);
        // Each row must print its serial, Child1's note and Child3's text once: the hidden Child2
        // adds nothing, and the chain stops where Child3 names Child1 again.
        for (int i = 1; i <= rowCount; ++i)
            expected << QString::number(i) << QStringLiteral("Примечание к %1").arg(i) << QStringLiteral("и ещё");
        QCOMPARE(printed, expected);
        // 8 rows of three 20 px bands need 480 px, more than one page, so the chain is also
        // checked across a break.
        QVERIFY(prepared.report.pages.size() > 1);
        const QString pdf = pdfPages(prepared.report).join(QLatin1Char('\n'));
        QCOMPARE(pdf.count(QStringLiteral("Примечание к ")), rowCount);
        QCOMPARE(pdf.count(QStringLiteral("и ещё")), rowCount);
        QVERIFY(!pdf.contains(QStringLiteral("скрыто")));
    }

    // Every group but the first starts a page of its own, under the headers.
    void groupStartsNewPage()
    {
        const QByteArray content = layoutTemplate(groupOnItsOwnPage);
        // Three devices with 3, 2 and 4 rows; the serials run 1 to 9 across them.
        const QList<QPair<QString, int>> groups{{QStringLiteral("101-A391"), 3}, {QStringLiteral("102-A391"), 2},
                                                {QStringLiteral("103-A391"), 4}};
        QList<MemoryDataset::Row> dataRows;
        int serial = 0;
        for (const auto &[device, count] : groups)
            for (int i = 0; i < count; ++i)
                dataRows.append({{QStringLiteral("DeviceID"), device}, {QStringLiteral("SerialNo"), ++serial}});
        const Prepared prepared = prepareFrom(content, dataRows);
        QCOMPARE(rowsPerPage(prepared.report), (QList<int>{3, 2, 4}));
        const QStringList pdf = pdfPages(prepared.report);
        QCOMPARE(pdf.size(), 3);
        for (int p = 0; p < 3; ++p) {
            const PreparedPage &page = prepared.report.pages[std::size_t(p)];
            const QString title = QStringLiteral("Прибор ") + groups[p].first;
            QCOMPARE(textsOf(page, BandKind::GroupHeader), QStringList{title});
            QCOMPARE(textsOf(page, BandKind::ColumnHeader), QStringList{QStringLiteral("Номер")});
            QVERIFY2(pdf[p].contains(title), qPrintable(pdf[p]));
            // A group's page carries only its own header, none of the others.
            for (int q = 0; q < 3; ++q)
                if (q != p)
                    QVERIFY(!pdf[p].contains(QStringLiteral("Прибор ") + groups[q].first));
        }
    }

    // Placed on a fresh page, cut at the paper's edge, instead of asking
    // for ever more pages.
    void bandTallerThanAPageDoesNotLoop()
    {
        // A 1000 px summary is taller than the 377.95 px page, so it can never fit; the layout
        // must still stop at one page.
        const Prepared prepared = prepare(0, true, R"(
  <TfrxReportSummary Name="Summary" Top="0" Width="377" Height="1000">
   <TfrxMemoView Width="300" Height="20" Text="Итого"/>
  </TfrxReportSummary>)");
        QCOMPARE(prepared.report.pages.size(), std::size_t(1));
        QCOMPARE(textsOf(prepared.report.pages[0], BandKind::ReportSummary), QStringList{QStringLiteral("Итого")});
    }

    // The page setup's paper replaces the template's: a page of 200 mm
    // holds 32 rows under the title and headers.
    void paperFromThePageSetup()
    {
        std::shared_ptr<ReportTemplate> source = readTemplate(layoutTemplate());
        MemoryDataset data(QStringLiteral("frxMainDBDataset"), rows(40));
        DatasetList datasets;
        datasets.add(&data);
        LayoutOptions options;
        // 100 by 200 mm paper with 5 mm side margins: about 755.9 px high, minus the 37.95 px
        // footer and 60 px of title and header leaves about 657.9 px, so 32 rows of 20 and the
        // other 8 on page two.
        options.paper = PaperSetup{QSizeF(100, 200), QMarginsF(5, 0, 5, 0)};
        const PreparedReport report = layoutReport(source, datasets, options);
        QCOMPARE(rowsPerPage(report), (QList<int>{32, 8}));
        QCOMPARE(report.pages[0].paperMillimetres, QSizeF(100, 200));
        // The first item starts at the left margin, 5 mm converted to pixels.
        QCOMPARE(report.pages[0].items[0].rect.left(), 5 * PixelsPerMillimetre);
    }

    void bandWithoutDatasetPrintsItsRowCount()
    {
        std::shared_ptr<ReportTemplate> source = readTemplate(layoutTemplate());
        auto *band = dynamic_cast<ReportBand *>(source->find(QStringLiteral("MasterData1")));
        QVERIFY(band);
        // With no dataset name the band prints rowCount times, here twice, even with no datasets
        // given.
        band->datasetName.clear();
        band->rowCount = 2;
        const PreparedReport report = layoutReport(source, DatasetList(), {});
        QCOMPARE(rowsPerPage(report), QList<int>{2});
    }

    // A list long enough for more pages than any printer takes ends in an
    // error rather than a preview that fills the memory.
    void reportsLongerThanThePageLimitAreRefused()
    {
        // A 1000 px data band is taller than the page, so each row takes a page of its own.
        const QByteArray tall = "<TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"100\">"
                                "<TfrxMasterData Name=\"MasterData1\" Height=\"1000\" DataSet=\"frxMainDBDataset\">"
                                "<TfrxMemoView Width=\"100\" Height=\"20\" Text=\"[frxMainDBDataset.SerialNo]\"/>"
                                "</TfrxMasterData></TfrxReportPage></TfrxReport>";
        const std::shared_ptr<ReportTemplate> source = readTemplate(tall);
        // 100001 rows ask for one page more than the limit, and the error's message must name that
        // limit.
        QList<MemoryDataset::Row> many(100001, MemoryDataset::Row{{QStringLiteral("SerialNo"), 1}});
        MemoryDataset data(QStringLiteral("frxMainDBDataset"), many);
        DatasetList datasets;
        datasets.add(&data);
        try {
            layoutReport(source, datasets, {});
            QFAIL("no error raised");
        } catch (const ReportError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("100000")), qPrintable(error.message()));
        }
        // Exactly 100000 pages are still laid out, so the limit itself is allowed.
        many.removeLast();
        MemoryDataset fits(QStringLiteral("frxMainDBDataset"), many);
        DatasetList fitting;
        fitting.add(&fits);
        QCOMPARE(layoutReport(source, fitting, {}).pages.size(), std::size_t(100000));
    }
};

PROMILOG_TEST_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"

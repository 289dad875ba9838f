/*
 * Checks band layout of the grouped-totals test template against rows built from the instruments
 * table. printFixture reads the template, wraps the rows in a MemoryDataset named frxMainDBDataset
 * and lays them out with default options. The tests recompute the expected group titles, totals,
 * summaries and page counts from the same table and compare them with the texts of named template
 * objects, gathered across pages by textsOf. Other tests change the paper or a group's
 * keepTogether on the parsed template before laying it out again, and one writes the report to PDF
 * and reads the text back with pdftotext.
 */
#include "MemoryDataset.h"
#include "ReportFixtures.h"
#include "TestSupport.h"

#include "report/PageLayout.h"
#include "report/PdfOutput.h"
#include "report/TemplateReader.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace reportfixtures;

namespace {

// One group of the list; results are alcohol readings as text with a comma decimal.
struct Instrument {
    QString device;
    QStringList results;
};

// Tests grouped by instrument in list order, some with alcohol found.
const QList<Instrument> instruments{
    {QStringLiteral("101-A391"), {"0,00", "0,15", "0,00", "0,35", "0,00", "0,00", "0,05"}},
    {QStringLiteral("102-A391"), {"0,00", "0,00", "1,20", "0,00", "0,00", "0,00"}},
    {QStringLiteral("103-A391"), {"0,00", "0,40", "0,00", "0,00", "0,00", "0,00", "0,00", "0,10", "0,00"}},
};

// Rows in group order with serial numbers running on across groups: 7 + 6 + 9 readings give
// serials 1 to 22.
QList<MemoryDataset::Row> groupedRows()
{
    QList<MemoryDataset::Row> rows;
    int serial = 0;
    for (const Instrument &instrument : instruments)
        for (const QString &result : instrument.results)
            rows.append({{QStringLiteral("DeviceID"), instrument.device},
                         {QStringLiteral("SerialNo"), ++serial},
                         {QStringLiteral("AlcoholContent"), result}});
    return rows;
}

double number(const QString &text)
{
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// The reverse of number: 1.2 becomes "1.20" and then "1,20".
QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Texts of every item made from the object with this name, in the page's item order.
QStringList textsOf(const PreparedPage &page, const QString &objectName)
{
    QStringList texts;
    for (const PreparedItem &item : page.items)
        if (item.object->name == objectName)
            texts.append(item.text);
    return texts;
}

// Page results are concatenated in page order, so a caller can compare the whole list at once.
QStringList textsOf(const PreparedReport &report, const QString &objectName)
{
    QStringList texts;
    for (const PreparedPage &page : report.pages)
        texts += textsOf(page, objectName);
    return texts;
}

// Prepared items reach template objects through item.object, so the template is kept alongside the
// report.
struct Printed {
    std::shared_ptr<ReportTemplate> source;
    PreparedReport report;
};

// An unopenable file gives an empty Printed with no pages; the dataset is local, as the layout is
// complete when layoutReport returns.
Printed printFixture(const QString &name, const QList<MemoryDataset::Row> &rows)
{
    QFile file(testsupport::sourceDir() + QStringLiteral("/tests/report/data/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Printed printed;
    printed.source = readTemplate(file.readAll());
    MemoryDataset data(QStringLiteral("frxMainDBDataset"), rows);
    DatasetList datasets;
    datasets.add(&data);
    // Empty braces: default layout options.
    printed.report = layoutReport(printed.source, datasets, {});
    return printed;
}

} // namespace

class TestBandLayout : public QObject {
    Q_OBJECT
private slots:
    void groupsFollowTheListAndCarryTheirTotals()
    {
        const Printed printed = printFixture(QStringLiteral("grouped-totals.fr3"), groupedRows());
        // The list must run over at least two pages, and layout notes must be empty; they are
        // printed when they are not.
        QVERIFY(printed.report.pages.size() >= 2);
        QVERIFY2(printed.report.notes.isEmpty(), qPrintable(printed.report.notes.join(QLatin1Char('\n'))));

        QStringList titles;
        QStringList totals;
        for (const Instrument &instrument : instruments) {
            titles.append(QStringLiteral("Прибор ") + instrument.device);
            // Sum of a group's readings, e.g. 102-A391: 0 + 0 + 1,20 + 0 + 0 + 0 over 6 tests
            // gives "сумма 1,20".
            double sum = 0;
            for (const QString &result : instrument.results)
                sum += number(result);
            totals.append(QStringLiteral("Итого по прибору %1: %2 тестов, сумма %3")
                              .arg(instrument.device)
                              .arg(instrument.results.size())
                              .arg(twoDecimals(sum)));
        }
        QCOMPARE(textsOf(printed.report, QStringLiteral("GroupTitle")), titles);
        QCOMPARE(textsOf(printed.report, QStringLiteral("GroupTotal")), totals);
        // Line numbers start again in every group.
        QCOMPARE(textsOf(printed.report, QStringLiteral("LineMemo")).mid(5, 4),
                 (QStringList{"6", "7", "1", "2"}));
    }

    void footerSummaryAndPageTotals()
    {
        const QList<MemoryDataset::Row> rows = groupedRows();
        const Printed printed = printFixture(QStringLiteral("grouped-totals.fr3"), rows);
        // Expected footer and summary values: 6 readings above zero (3 + 1 + 2), greatest 1,20,
        // and serials 1 to 22 summing to 253, so the average 11.5 prints as "11,5".
        int found = 0;
        double greatest = 0;
        double serials = 0;
        for (const MemoryDataset::Row &row : rows) {
            const double result = number(row.value(QStringLiteral("AlcoholContent")).toString());
            found += result > 0;
            greatest = std::max(greatest, result);
            serials += row.value(QStringLiteral("SerialNo")).toInt();
        }
        QCOMPARE(textsOf(printed.report, QStringLiteral("DataTotal")),
                 QStringList{QStringLiteral("Всего: %1; найдено %2").arg(rows.size()).arg(found)});
        QCOMPARE(textsOf(printed.report, QStringLiteral("SummaryMemo")),
                 QStringList{QStringLiteral("Наибольший результат %1, средний номер %2; Наркологический диспансер №1")
                                 .arg(twoDecimals(greatest), QString::number(serials / rows.size()).replace('.', ','))});

        // Each page footer counts the rows of its own page.
        const int pages = int(printed.report.pages.size());
        // The per-page row counts must add up to all 22 rows, so no row is lost or printed twice
        // across a page break.
        int counted = 0;
        for (int i = 0; i < pages; ++i) {
            const PreparedPage &page = printed.report.pages[std::size_t(i)];
            const int onPage = int(textsOf(page, QStringLiteral("SerialMemo")).size());
            counted += onPage;
            // Each page footer shows that page's own row count, its 1-based number and the total
            // page count.
            QCOMPARE(textsOf(page, QStringLiteral("PageTotal")),
                     QStringList{QStringLiteral("На странице тестов: %1; страница %2 из %3").arg(onPage).arg(i + 1).arg(pages)});
            // The page count inside an expression is known too.
            QCOMPARE(textsOf(page, QStringLiteral("LastPageMemo")),
                     QStringList{i + 1 == pages ? QStringLiteral("конец") : QStringLiteral("далее")});
        }
        QCOMPARE(counted, rows.size());
    }

    void pageObjectsAndRepeatedHeaders()
    {
        const Printed printed = printFixture(QStringLiteral("grouped-totals.fr3"), groupedRows());
        const auto &pages = printed.report.pages;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            QCOMPARE(textsOf(pages[i], QStringLiteral("CopyMemo")), QStringList{QStringLiteral("Копия %1").arg(i + 1)});
            QCOMPARE(textsOf(pages[i], QStringLiteral("StampMemo")), QStringList{QStringLiteral("ОБРАЗЕЦ")});
            // Under the bands when it comes first in the file, over them when last.
            QCOMPARE(pages[i].items.front().object->name, QStringLiteral("CopyMemo"));
            // The stamp is the last item on every page.
            QCOMPARE(pages[i].items.back().object->name, QStringLiteral("StampMemo"));
            // The column titles come again on every page that carries rows on.
            if (!textsOf(pages[i], QStringLiteral("SerialMemo")).isEmpty())
                QCOMPARE(textsOf(pages[i], QStringLiteral("SerialTitle")).size(), 1);
            // The continuation text appears on every page except the first.
            QCOMPARE(textsOf(pages[i], QStringLiteral("ContinuedMemo")).size(), i == 0 ? 0 : 1);
        }
        // Placed relative to the margins: 5 mm.
        QCOMPARE(pages[0].items.front().rect.topLeft(), QPointF(420 + 5 * PixelsPerMillimetre, 5 * PixelsPerMillimetre));
    }

    // A group kept together moves to the next page rather than split, and
    // its page footer placeholders follow it.
    void groupKeptTogetherIsNotSplit()
    {
        // The template is read here rather than through printFixture, so the group band can be
        // changed before layout.
        QFile file(testsupport::sourceDir() + QStringLiteral("/tests/report/data/grouped-totals.fr3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::shared_ptr<ReportTemplate> source = readTemplate(file.readAll());
        // dynamic_cast gives null if GroupHeader1 is missing or is not a band, and the QVERIFY
        // then stops the test.
        auto *group = dynamic_cast<ReportBand *>(source->find(QStringLiteral("GroupHeader1")));
        QVERIFY(group);
        MemoryDataset data(QStringLiteral("frxMainDBDataset"), groupedRows());
        DatasetList datasets;
        datasets.add(&data);
        // Serial numbers run on from one instrument to the next.
        const auto instrumentOf = [](int serial) {
            // Maps a serial to its group index by running totals 7, 13, 22: serial 8 is past 7 and
            // within 13, so it is group 1; a serial above 22 gives -1.
            int last = 0;
            for (int i = 0; i < instruments.size(); ++i)
                if (serial <= (last += int(instruments[i].results.size())))
                    return i;
            return -1;
        };
        // A shorter page puts the break inside the second group.
        LayoutOptions options;
        // Paper small enough that the plain layout breaks a page inside a group.
        options.paper = PaperSetup{QSizeF(150, 90), QMarginsF(5, 5, 5, 5)};
        // Lays the report out afresh on each call, so it sees the current value of
        // group->keepTogether through the captured source.
        const auto pagesOfGroups = [&] {
            const PreparedReport report = layoutReport(source, datasets, options);
            // For each group index, the set of page indices on which its serials were printed.
            QList<QSet<int>> pages(instruments.size());
            for (std::size_t p = 0; p < report.pages.size(); ++p) {
                for (const QString &serial : textsOf(report.pages[p], QStringLiteral("SerialMemo")))
                    pages[instrumentOf(serial.toInt())].insert(int(p));
            }
            return pages;
        };
        const QList<QSet<int>> split = pagesOfGroups();
        // Without keepTogether at least one group must span pages, otherwise the second check
        // would prove nothing.
        QVERIFY(std::any_of(split.begin(), split.end(), [](const QSet<int> &pages) { return pages.size() > 1; }));
        // With keepTogether set, every group must land on exactly one page.
        group->keepTogether = true;
        for (const QSet<int> &pages : pagesOfGroups())
            QCOMPARE(pages.size(), 1);
    }

    void emptyListPrintsNoHeaderOrFooterOfTheData()
    {
        // An empty list still gives one page whose footer says zero tests, page 1 of 1, but no
        // column titles and no data footer.
        const Printed printed = printFixture(QStringLiteral("grouped-totals.fr3"), {});
        QCOMPARE(printed.report.pages.size(), std::size_t(1));
        QVERIFY(textsOf(printed.report, QStringLiteral("SerialTitle")).isEmpty());
        QVERIFY(textsOf(printed.report, QStringLiteral("DataTotal")).isEmpty());
        QCOMPARE(textsOf(printed.report, QStringLiteral("PageTotal")),
                 QStringList{QStringLiteral("На странице тестов: 0; страница 1 из 1")});
    }

    void groupedReportReadsBackFromThePdf()
    {
        const Printed printed = printFixture(QStringLiteral("grouped-totals.fr3"), groupedRows());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("grouped.pdf"));
        writePdf(printed.report, pdf);
        // The "-" argument makes pdftotext write to standard output, which run returns.
        const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        QVERIFY2(text.contains(QStringLiteral("Итого по прибору 102-A391: 6 тестов, сумма 1,20")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Всего: 22; найдено 6")));
        // The stamp must occur once per page in the extracted text.
        QCOMPARE(text.count(QStringLiteral("ОБРАЗЕЦ")), int(printed.report.pages.size()));
    }
};

PROMILOG_TEST_MAIN(TestBandLayout)
#include "tst_bandlayout.moc"

// The report engine against hand-written output of the same content:
//  - preparing the pages and writing the PDF vs QPainter drawing the same
//    strings at the same places straight into a PDF (target: at most 1.2x);
//  - the memory the page list holds (target: at most 50 MB);
//  - the spreadsheet export vs libxlsxwriter writing the same strings
//    directly (target: at most 1.3x);
//  - the template grouped by instrument, with its counts per result class,
//    to PDF vs the same baseline (target: at most 1.3x).
#include "BaselinePdf.h"
#include "MemoryDataset.h"

#include "report/PagePainter.h"
#include "report/PdfOutput.h"
#include "report/Report.h"
#include "report/XlsxExport.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <malloc.h>
#include <xlsxwriter.h>

#include <algorithm>

using namespace benchreport;

namespace {

// Collects one row per MasterData band, in page order. A row's cells are the item texts from
// band.firstItem up to, but not including, band.endItem. Bands of other kinds are skipped.
std::vector<QStringList> sheetRowsFrom(const PreparedReport &report)
{
    std::vector<QStringList> rows;
    for (const PreparedPage &page : report.pages)
        for (const PlacedBand &band : page.bands)
            if (band.band->kind == BandKind::MasterData) {
                QStringList cells;
                for (int i = band.firstItem; i < band.endItem; ++i)
                    cells.append(page.items[std::size_t(i)].text);
                rows.push_back(cells);
            }
    return rows;
}

void writeBaselineXlsx(const std::vector<QStringList> &rows, const QString &path)
{
    // The options start zeroed. In constant_memory mode libxlsxwriter writes each row out as it
    // goes and needs rows in ascending order, which the loop keeps because r only grows. use_zip64
    // lets the archive exceed plain zip size limits.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    // A nullptr name gives the sheet libxlsxwriter's default name.
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_row_t r = 0;
    for (const QStringList &row : rows) {
        lxw_col_t c = 0;
        for (const QString &cell : row) {
            // Empty cells are not written, but c still advances so later cells keep their columns.
            if (!cell.isEmpty())
                worksheet_write_string(sheet, r, c, cell.toUtf8().constData(), nullptr);
            ++c;
        }
        ++r;
    }
    workbook_close(workbook);
}

std::size_t heapInUse()
{
    // uordblks is the number of bytes glibc malloc currently has in allocated chunks. Two readings
    // taken around a step give what that step left allocated.
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char **argv)
{
    // With no display and no platform chosen, Qt uses the offscreen platform so the GUI
    // application, which the fonts and PDF painting need, starts headless.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // argv[1] sets the number of tests and argv[2] the spreadsheet row count; text that is not a
    // number converts to 0.
    const int tests = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int sheetRows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    const QString templatePath = QStringLiteral(PROMILOG_SOURCE_DIR "/platform/report/report.fr3");
    QTextStream out(stdout);
    QTemporaryDir dir;

    Report report;
    report.loadFromFile(templatePath);
    MemoryDataset data(QStringLiteral("frxMainDBDataset"), sampleTests(tests));
    report.addDataset(&data);

    // Memory held by the page list alone.
    const std::size_t before = heapInUse();
    // pages stays alive afterwards, so the heap growth measured across this call is what the page
    // list holds.
    PreparedReport pages = report.prepare();
    // For example, 52,428,800 bytes gives 50.0 MB.
    const double pageListMb = double(heapInUse() - before) / (1024.0 * 1024.0);

    // The baseline is extracted outside the timed runs, so its side times only drawing, while the
    // engine side prepares and writes inside each run.
    const auto baseline = baselineFrom(pages);
    const QString enginePdf = dir.filePath(QStringLiteral("engine.pdf"));
    const QString baselinePdf = dir.filePath(QStringLiteral("baseline.pdf"));
    const auto [engineMs, baselineMs] = bestInTurns(
        5,
        [&] {
            // Preparing inside the lambda charges the engine for reading the dataset and laying
            // out pages on every run, not only for writing.
            const PreparedReport prepared = report.prepare();
            writePdf(prepared, enginePdf);
        },
        [&] { writeBaselinePdf(baseline, baselinePdf); });
    // Timing prepare alone, best of three, shows how much of the engine time is layout rather than
    // PDF writing.
    double prepareMs = 1e300;
    for (int i = 0; i < 3; ++i)
        prepareMs = std::min(prepareMs, timeMs([&] { const PreparedReport prepared = report.prepare(); }));

    out << "Report of " << tests << " tests, " << pages.pages.size() << " pages\n";
    // The ratio is engine over baseline, so 600 ms against 500 ms prints 1.20.
    out << QStringLiteral("  engine (prepare + PDF): %1 ms, baseline QPainter to PDF: %2 ms, ratio %3 (target <= 1.2)\n")
               .arg(engineMs, 0, 'f', 0)
               .arg(baselineMs, 0, 'f', 0)
               .arg(engineMs / baselineMs, 0, 'f', 2);
    out << QStringLiteral("  of which preparing the pages: %1 ms\n").arg(prepareMs, 0, 'f', 0);
    out << QStringLiteral("  page list memory: %1 MB (target <= 50)\n").arg(pageListMb, 0, 'f', 1);
    out.flush();

    const QString groupedPath = QStringLiteral(PROMILOG_SOURCE_DIR "/platform/report/report-instruments.fr3");
    Report grouped;
    grouped.loadFromFile(groupedPath);
    // The grouped run reuses the same PDF paths, overwriting the first comparison's files.
    MemoryDataset groupedData(QStringLiteral("frxMainDBDataset"), sampleTestsByInstrument(tests));
    grouped.addDataset(&groupedData);
    const PreparedReport groupedPages = grouped.prepare();
    const auto groupedBaseline = baselineFrom(groupedPages);
    const auto [groupedMs, groupedBaselineMs] = bestInTurns(
        5,
        [&] {
            const PreparedReport prepared = grouped.prepare();
            writePdf(prepared, enginePdf);
        },
        [&] { writeBaselinePdf(groupedBaseline, baselinePdf); });
    out << "Grouped report of " << tests << " tests, " << groupedPages.pages.size() << " pages\n";
    out << QStringLiteral("  engine (prepare + PDF): %1 ms, baseline QPainter to PDF: %2 ms, ratio %3 (target <= 1.3)\n")
               .arg(groupedMs, 0, 'f', 0)
               .arg(groupedBaselineMs, 0, 'f', 0)
               .arg(groupedMs / groupedBaselineMs, 0, 'f', 2);
    out.flush();

    // The spreadsheet uses its own dataset of sheetRows tests (100,000 by default) and a separate
    // Report loaded from the first template.
    MemoryDataset sheetData(QStringLiteral("frxMainDBDataset"), sampleTests(sheetRows));
    Report sheetReport;
    sheetReport.loadFromFile(templatePath);
    sheetReport.addDataset(&sheetData);
    const PreparedReport sheetPages = sheetReport.prepare();
    // The rows are taken from the pages once, so both xlsx sides start from already prepared data
    // and only the writing is timed.
    const auto rows = sheetRowsFrom(sheetPages);
    const QString engineXlsx = dir.filePath(QStringLiteral("engine.xlsx"));
    const QString baselineXlsx = dir.filePath(QStringLiteral("baseline.xlsx"));
    const auto [engineXlsxMs, baselineXlsxMs] = bestInTurns(
        5, [&] { writeXlsx(sheetPages, engineXlsx); }, [&] { writeBaselineXlsx(rows, baselineXlsx); });
    // rows.size() counts the MasterData bands found, which need not equal sheetRows.
    out << "Spreadsheet of " << rows.size() << " rows\n";
    out << QStringLiteral("  engine export: %1 ms, libxlsxwriter directly: %2 ms, ratio %3 (target <= 1.3)\n")
               .arg(engineXlsxMs, 0, 'f', 0)
               .arg(baselineXlsxMs, 0, 'f', 0)
               .arg(engineXlsxMs / baselineXlsxMs, 0, 'f', 2);
    return 0;
}

/*
 * Writes a prepared report, or a plain table of cells, to an .xlsx workbook through libxlsxwriter.
 * writeXlsx first counts the master-data bands and maps each distinct memo left edge to a column,
 * then writes one sheet row per band that has text, reporting progress and stopping when the
 * callback declines. Workbook wraps the library handle so it is closed even when an exception is
 * thrown. Its finish() removes the file when writing failed or was cancelled and turns any library
 * error into a ReportError.
 */
#include "report/XlsxExport.h"

#include "report/ReportError.h"

#include <QFile>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using ColumnMap = std::map<long, int>; // left edge (tenths of a pixel) -> column

long edgeKey(double left)
{
    // Rounding to tenths lets edges that differ only by floating-point noise share a column:
    // 12.341 and 12.344 both give 123.
    return std::lround(left * 10);
}

template <typename Visit>
void forEachDataBand(const PreparedReport &report, Visit visit)
{
    // Only master-data bands are visited, in page order and then in band order within a page.
    for (const PreparedPage &page : report.pages)
        for (const PlacedBand &band : page.bands)
            if (band.band->kind == BandKind::MasterData)
                visit(page, band);
}

ColumnMap columnsOf(const PreparedReport &report)
{
    ColumnMap columns;
    // Every row of a band has the same edges: look at each band once.
    std::vector<const ReportBand *> seen;
    forEachDataBand(report, [&](const PreparedPage &, const PlacedBand &band) {
        if (std::find(seen.begin(), seen.end(), band.band) != seen.end())
            return;
        seen.push_back(band.band);
        for (const auto &object : band.band->objects)
            if (object->kind == ObjectKind::Memo && object->visible)
                columns.emplace(edgeKey(band.band->geometry.left() + object->geometry.left()), 0);
    });
    int index = 0;
    // The map is ordered by key, so columns are numbered from the leftmost edge: keys 100, 500 and
    // 1200 become columns 0, 1 and 2.
    for (auto &column : columns)
        column.second = index++;
    return columns;
}

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw ReportError(QStringLiteral("Не удалось записать файл %1: %2.").arg(path, reason));
}

// A workbook streamed to `path`; finish() closes it and leaves a file only
// when everything was written and `keep` says so.
class Workbook {
public:
    explicit Workbook(const QString &path)
        : path_(path)
    {
        const QByteArray fileName = QFile::encodeName(path);
        lxw_workbook_options options{};
        // In this mode the library accepts rows only in ascending order; both writers below write
        // rows that way.
        options.constant_memory = LXW_TRUE; // rows go straight to a temporary file
        options.use_zip64 = LXW_TRUE;
        workbook_ = workbook_new_opt(fileName.constData(), &options);
        if (!workbook_)
            fail(path, QStringLiteral("недостаточно памяти"));
    }
    ~Workbook()
    {
        // Closes a workbook left open when an exception skipped finish().
        if (workbook_)
            workbook_close(workbook_);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_workbook *get() const { return workbook_; }
    lxw_worksheet *addSheet(const QString &name) { return workbook_add_worksheet(workbook_, name.toUtf8().constData()); }

    void finish(lxw_error error, bool keep = true)
    {
        const lxw_error closed = workbook_close(workbook_);
        // Set to null so the destructor does not close the workbook a second time.
        workbook_ = nullptr;
        // Only a file this export produced is removed; a failed close leaves
        // whatever was there before untouched.
        if (closed == LXW_NO_ERROR && (!keep || error != LXW_NO_ERROR))
            QFile::remove(path_);
        // A write error is reported ahead of a close error; either way the call ends by throwing.
        if (error != LXW_NO_ERROR)
            fail(path_, QString::fromUtf8(lxw_strerror(error)));
        if (closed != LXW_NO_ERROR)
            fail(path_, QString::fromUtf8(lxw_strerror(closed)));
    }

private:
    QString path_;
    lxw_workbook *workbook_ = nullptr;
};

} // namespace

bool writeXlsx(const PreparedReport &report, const QString &path, const ExportProgress &progress)
{
    int total = 0;
    // The total is counted first so progress can report bands done out of all bands.
    forEachDataBand(report, [&](const PreparedPage &, const PlacedBand &) { ++total; });
    const ColumnMap columns = columnsOf(report);

    Workbook workbook(path);
    lxw_worksheet *sheet = workbook.addSheet(QStringLiteral("Отчёт"));
    // The export shows data only: no grid lines, and no line for a band
    // whose texts are all empty.
    worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);

    lxw_row_t row = 0;
    int bandsDone = 0;
    bool cancelled = false;
    lxw_error error = LXW_NO_ERROR;
    forEachDataBand(report, [&](const PreparedPage &page, const PlacedBand &band) {
        // After a cancel or a write error the remaining bands are skipped, since the visit cannot
        // be stopped early.
        if (cancelled || error != LXW_NO_ERROR)
            return;
        bool written = false;
        for (int i = band.firstItem; i < band.endItem && error == LXW_NO_ERROR; ++i) {
            const PreparedItem &item = page.items[std::size_t(i)];
            if (item.object->kind != ObjectKind::Memo || item.text.isEmpty())
                continue;
            // A memo whose edge was not collected by columnsOf has no column and is left out.
            const auto column = columns.find(edgeKey(band.band->geometry.left() + item.object->geometry.left()));
            if (column == columns.end())
                continue;
            error = worksheet_write_string(sheet, row, lxw_col_t(column->second),
                                           item.text.toUtf8().constData(), nullptr);
            written = true;
        }
        // A band with no written text takes no row, so the sheet has no blank lines.
        if (written)
            ++row;
        ++bandsDone;
        // Progress is reported every 1000 bands and at the last one; a callback returning false
        // cancels, and an empty report never calls it.
        if (progress && (bandsDone % 1000 == 0 || bandsDone == total))
            cancelled = !progress(bandsDone, total);
    });
    // A cancelled export removes its file and returns false; write errors throw from finish
    // instead of returning.
    workbook.finish(error, !cancelled);
    return !cancelled;
}

void writeXlsxTable(const QList<QList<XlsxCell>> &rows, const QString &path, const QString &sheetName)
{
    Workbook workbook(path);
    lxw_worksheet *sheet = workbook.addSheet(sheetName);
    // The first row is written bold as the table's header.
    lxw_format *bold = workbook_add_format(workbook.get());
    format_set_bold(bold);
    lxw_error error = LXW_NO_ERROR;
    for (qsizetype r = 0; r < rows.size() && error == LXW_NO_ERROR; ++r) {
        for (qsizetype c = 0; c < rows[r].size() && error == LXW_NO_ERROR; ++c) {
            const XlsxCell &cell = rows[r][c];
            lxw_format *format = r == 0 ? bold : nullptr;
            // Cells with a number are written as numbers, others as strings; empty text leaves the
            // cell blank.
            if (cell.number)
                error = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), *cell.number, format);
            else if (!cell.text.isEmpty())
                error = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cell.text.toUtf8().constData(), format);
        }
    }
    // Writing stops at the first error, which finish then throws.
    workbook.finish(error);
}

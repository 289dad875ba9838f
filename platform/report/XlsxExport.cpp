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
    return std::lround(left * 10);
}

template <typename Visit>
void forEachDataBand(const PreparedReport &report, Visit visit)
{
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
    for (auto &column : columns)
        column.second = index++;
    return columns;
}

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw ReportError(QStringLiteral("Не удалось записать файл %1: %2.").arg(path, reason));
}

} // namespace

bool writeXlsx(const PreparedReport &report, const QString &path, const ExportProgress &progress)
{
    int total = 0;
    forEachDataBand(report, [&](const PreparedPage &, const PlacedBand &) { ++total; });
    const ColumnMap columns = columnsOf(report);

    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go straight to a temporary file
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook)
        fail(path, QStringLiteral("недостаточно памяти"));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Отчёт");
    // The export shows data only: no grid lines, and no line for a band
    // whose texts are all empty.
    worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);

    lxw_row_t row = 0;
    int bandsDone = 0;
    bool cancelled = false;
    lxw_error error = LXW_NO_ERROR;
    forEachDataBand(report, [&](const PreparedPage &page, const PlacedBand &band) {
        if (cancelled || error != LXW_NO_ERROR)
            return;
        bool written = false;
        for (int i = band.firstItem; i < band.endItem && error == LXW_NO_ERROR; ++i) {
            const PreparedItem &item = page.items[std::size_t(i)];
            if (item.object->kind != ObjectKind::Memo || item.text.isEmpty())
                continue;
            const auto column = columns.find(edgeKey(band.band->geometry.left() + item.object->geometry.left()));
            if (column == columns.end())
                continue;
            error = worksheet_write_string(sheet, row, lxw_col_t(column->second),
                                           item.text.toUtf8().constData(), nullptr);
            written = true;
        }
        if (written)
            ++row;
        ++bandsDone;
        if (progress && (bandsDone % 1000 == 0 || bandsDone == total))
            cancelled = !progress(bandsDone, total);
    });
    const lxw_error closed = workbook_close(workbook);
    // Only a file this export produced is removed; a failed close leaves
    // whatever was there before untouched.
    if (closed == LXW_NO_ERROR && (cancelled || error != LXW_NO_ERROR))
        QFile::remove(path);
    if (error != LXW_NO_ERROR)
        fail(path, QString::fromUtf8(lxw_strerror(error)));
    if (closed != LXW_NO_ERROR)
        fail(path, QString::fromUtf8(lxw_strerror(closed)));
    return !cancelled;
}

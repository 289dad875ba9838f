/*
 * Writes a prepared report to PDF: the report overload sets each page's paper before painting it
 * with paintPage, while the general overload owns the file and a 600-dpi writer, and removes a
 * partial file when anything fails.
 */
#include "report/PdfOutput.h"

#include "report/PagePainter.h"
#include "report/ReportError.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>

void writePdf(const PreparedReport &report, const QString &path)
{
    const QPageLayout firstPage = report.pages.empty() ? QPageLayout() : pageLayoutFor(report.pages.front());
    writePdf(path, firstPage, [&report](QPagedPaintDevice &device, QPainter &painter) {
        bool first = true;
        for (const PreparedPage &page : report.pages) {
            // The first page's layout is set on the writer before painting starts; later pages set
            // theirs before newPage.
            if (!first) {
                device.setPageLayout(pageLayoutFor(page));
                device.newPage();
            }
            first = false;
            paintPage(painter, page);
        }
    });
}

void writePdf(const QString &path, const QPageLayout &firstPage, const PdfPainting &paint)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ReportError(QStringLiteral("Не удалось записать файл %1: %2.").arg(path, file.errorString()));
    try {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Промилог"));
        writer.setResolution(600);
        if (firstPage.isValid())
            writer.setPageLayout(firstPage);
        // The painter and writer end inside the try, so the PDF is complete before the flush
        // check.
        QPainter painter(&writer);
        paint(writer, painter);
    } catch (...) {
        file.close();
        file.remove();
        throw;
    }
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        throw ReportError(QStringLiteral("Не удалось записать файл %1: %2.").arg(path, reason));
    }
}

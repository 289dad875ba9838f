#include "report/PdfOutput.h"

#include "report/PagePainter.h"
#include "report/ReportError.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>

void writePdf(const PreparedReport &report, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ReportError(QStringLiteral("Не удалось записать файл %1: %2.").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Промилог"));
        writer.setResolution(600);
        if (!report.pages.empty())
            writer.setPageLayout(pageLayoutFor(report.pages.front()));
        QPainter painter(&writer);
        bool first = true;
        for (const PreparedPage &page : report.pages) {
            if (!first) {
                writer.setPageLayout(pageLayoutFor(page));
                writer.newPage();
            }
            first = false;
            paintPage(painter, page);
        }
    }
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        throw ReportError(QStringLiteral("Не удалось записать файл %1: %2.").arg(path, reason));
    }
}

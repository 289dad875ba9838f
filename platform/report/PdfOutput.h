#pragma once

#include "report/PreparedReport.h"

#include <QPageLayout>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPainter;

// Writes every page into a PDF file; throws ReportError when the file cannot
// be written.
void writePdf(const PreparedReport &report, const QString &path);

// Lets `paint` draw the pages of a PDF file (starting new pages on the device
// itself), the first one in `firstPage`; a file that could not be written
// completely is removed. Throws ReportError.
using PdfPainting = std::function<void(QPagedPaintDevice &device, QPainter &painter)>;
void writePdf(const QString &path, const QPageLayout &firstPage, const PdfPainting &paint);

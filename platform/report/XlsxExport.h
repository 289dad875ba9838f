#pragma once

#include "report/PreparedReport.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Called now and then with the rows written so far; returning false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

// Writes the data rows (data bands only, one sheet row per printed row, one
// column per distinct left edge of the band's texts) as text cells into an
// .xlsx workbook. Returns false when cancelled (nothing is left behind);
// throws ReportError when the file cannot be written.
bool writeXlsx(const PreparedReport &report, const QString &path, const ExportProgress &progress = {});

// A cell of a plain table: a number when it has one, its text otherwise.
struct XlsxCell {
    QString text;
    std::optional<double> number;
};

// Writes the rows (the first one as a bold header) into one sheet of an
// .xlsx workbook; throws ReportError when the file cannot be written.
void writeXlsxTable(const QList<QList<XlsxCell>> &rows, const QString &path, const QString &sheetName);

#pragma once

#include "report/PreparedReport.h"

#include <QString>
#include <functional>

// Called now and then with the rows written so far; returning false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

// Writes the data rows (data bands only, one sheet row per printed row, one
// column per distinct left edge of the band's texts) as text cells into an
// .xlsx workbook. Returns false when cancelled (nothing is left behind);
// throws ReportError when the file cannot be written.
bool writeXlsx(const PreparedReport &report, const QString &path, const ExportProgress &progress = {});

#pragma once

#include "report/PreparedReport.h"

#include <QString>

// Writes every page into a PDF file; throws ReportError when the file cannot
// be written.
void writePdf(const PreparedReport &report, const QString &path);

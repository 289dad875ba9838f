#pragma once

#include "report/PreparedReport.h"
#include "report/ReportDataset.h"

#include <optional>

struct LayoutOptions {
    QDateTime printedAt;
    std::optional<PaperSetup> paper;
};

// Lays the template's bands out into pages: report title, then on every page
// the page header and column header, the data rows, the page footer at the
// foot of every page, and the report summary after the last row.
PreparedReport layoutReport(const std::shared_ptr<const ReportTemplate> &source,
                            const DatasetList &datasets, const LayoutOptions &options);

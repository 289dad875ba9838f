#pragma once

#include "report/ReportTemplate.h"

#include <vector>

// A data band with the bands that belong to it. The designer keeps bands
// in a flat list; which header, groups and footers go with a data band
// follows from their places on the page: headers and group headers above
// it, footers and group footers below it, the innermost group nearest.
struct DataBlock {
    const ReportBand *data = nullptr;
    const ReportBand *header = nullptr;
    const ReportBand *footer = nullptr;
    std::vector<const ReportBand *> groupHeaders; // the outermost first
    std::vector<const ReportBand *> groupFooters; // one per group header; nullptr when it has none
};

std::vector<DataBlock> dataBlocks(const ReportPage &page);

// The first band of that kind that is shown; nullptr when there is none.
const ReportBand *bandOfKind(const ReportPage &page, BandKind kind);
const ReportBand *bandNamed(const ReportPage &page, const QString &name);

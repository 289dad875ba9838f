#pragma once

#include "report/ReportDataset.h"
#include "report/ReportTemplate.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What an expression in square brackets may read while a band is placed.
struct ExpansionContext {
    const DatasetList *datasets = nullptr;
    QDateTime printedAt;
    int page = 1;
    int line = 0;
};

// The page count is known only after the last page: its places in the text
// are kept so it can be filled in then.
struct ExpandedText {
    QString text;
    QList<int> totalPagesAt;
};

ExpandedText expandText(const QString &text, const DisplayFormat &format, const ExpansionContext &context);
// Inserts the page count at the places expandText left for it.
void fillTotalPages(ExpandedText &expanded, int totalPages);

#pragma once

#include "report/ReportTemplate.h"

#include <QDateTime>
#include <QMarginsF>
#include <QSizeF>
#include <QStringList>
#include <memory>
#include <vector>

// The laid-out report: what every output (preview, printer, PDF,
// spreadsheet) draws or writes, computed once.

struct PreparedItem {
    const ReportObject *object = nullptr; // style, kind and frame
    QRectF rect;                          // pixels at 96 dpi from the paper's corner
    QString text;                         // the memo's text with expressions filled in
};

struct PlacedBand {
    const ReportBand *band = nullptr;
    int firstItem = 0; // items [firstItem, endItem) of the page
    int endItem = 0;
};

struct PreparedPage {
    QSizeF paperMillimetres;
    QMarginsF marginsMillimetres; // only offered again in the page setup
    std::vector<PlacedBand> bands;
    std::vector<PreparedItem> items;
};

struct PreparedReport {
    std::shared_ptr<const ReportTemplate> source; // keeps the items' objects alive
    std::vector<PreparedPage> pages;
    QDateTime printedAt;
    // What the operator should hear about the printing: a memo that printed
    // empty and why, a picture that could not be read, a report with
    // nothing visible on its pages. Each said once.
    QStringList notes;
    bool blank = false; // no page holds anything visible
};

// Paper chosen by the operator in the page setup, replacing the template's.
struct PaperSetup {
    QSizeF paperMillimetres;
    QMarginsF marginsMillimetres;
};

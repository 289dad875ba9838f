#pragma once

#include "report/PageLayout.h"
#include "report/ReportDataset.h"
#include "report/ReportTemplate.h"

#include <memory>

// A loaded template with the datasets it may read, prepared into pages on
// demand; the pages go to the preview, the printer, PDF or a spreadsheet.
class Report {
public:

    // A missing file is no error: returns false and leaves no template
    // loaded. Throws ReportError when the file is there but cannot be read.
    bool loadFromFile(const QString &path);
    void setTemplate(std::unique_ptr<ReportTemplate> content);
    void clear();
    bool isLoaded() const { return content_ != nullptr; }

    // A page, band or object of the loaded template by name; nullptr when
    // there is none.
    ReportComponent *findObject(const QString &name) const;
    ReportBand *findBand(const QString &name) const;

    void addDataset(ReportDataset *dataset) { datasets_.add(dataset); }
    const DatasetList &datasets() const { return datasets_; }

    PreparedReport prepare(const LayoutOptions &options = {}) const;

private:
    std::shared_ptr<ReportTemplate> content_;
    DatasetList datasets_;
};

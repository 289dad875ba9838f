#pragma once

#include "report/PageLayout.h"
#include "report/PreviewSeams.h"
#include "report/ReportDataset.h"
#include "report/ReportTemplate.h"

#include <functional>
#include <memory>

class QWidget;

// A loaded template with the datasets it may read, prepared into pages on
// demand and shown in the modal preview.
class Report {
public:
    // Shows prepared pages; by default the modal preview dialog.
    using PreviewHandler = std::function<void(Report &report, const PreparedReport &pages, QWidget *parent)>;

    Report();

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
    // Discards earlier pages, prepares anew and shows them; returns when the
    // preview is closed.
    void showReport(QWidget *parent);

    void setPreviewHandler(PreviewHandler handler) { previewHandler_ = std::move(handler); }
    void setPreviewSeams(PreviewSeams seams) { seams_ = std::move(seams); }
    const PreviewSeams &previewSeams() const { return seams_; }

private:
    std::shared_ptr<ReportTemplate> content_;
    DatasetList datasets_;
    PreviewHandler previewHandler_;
    PreviewSeams seams_;
};

#pragma once

#include "preview/PreviewSeams.h"
#include "report/PreparedReport.h"

#include <QDialog>
#include <QPrinter>

class QPrintPreviewWidget;
class Report;

// The modal preview: print, spreadsheet export, PDF, zoom and page setup.
// Nothing in it edits the report.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(Report &report, const PreparedReport &pages, QWidget *parent = nullptr,
                  PreviewSeams seams = PreviewSeams::desktop());
    ~ReportPreview() override;

    const PreparedReport &pages() const { return pages_; }
    QPrintPreviewWidget *view() const { return view_; }

public slots:
    void printReport();
    void exportSpreadsheet();
    void saveToPdf();
    void setupPage();

private:
    void addButton(const QString &caption, void (ReportPreview::*slot)());
    void addViewButton(const QString &caption, const std::function<void()> &action);
    // Asks for a file; empty when cancelled or when the operator keeps an existing file.
    QString askTarget(const QString &caption, const QString &proposed, const QString &filter,
                      const QString &suffix);
    void showError(const QString &text);

    Report &report_;
    PreviewSeams seams_;
    PreparedReport pages_;
    QPrinter printer_;
    QPrintPreviewWidget *view_ = nullptr;
    QWidget *buttons_ = nullptr;
};

// Shows the pages in the modal preview; returns when it is closed.
void showModalPreview(Report &report, const PreparedReport &pages, QWidget *parent);

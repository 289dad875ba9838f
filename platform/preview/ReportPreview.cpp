/*
 * Shows prepared report pages in a modal dialog whose QPrintPreviewWidget repaints them through
 * printPages, using the dialog's own printer_ for the layout. The buttons print to a separately
 * chosen printer, export a spreadsheet or write a PDF, each asking for a target file through
 * askTarget and the replaceable seams. Failures surface as message boxes instead of escaping. Page
 * setup is the one step that changes pages_: it prepares the report again with the chosen paper
 * and margins, then refreshes the view.
 */
#include "preview/ReportPreview.h"

#include "preview/PrinterOutput.h"
#include "report/PagePainter.h"
#include "report/PdfOutput.h"
#include "report/Report.h"
#include "report/ReportError.h"
#include "report/XlsxExport.h"

#include "messages/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Proposes the file in the Documents folder, or in the home folder when the platform reports no
// Documents folder.
QString proposedPath(const QString &fileName)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents.isEmpty() ? QDir::homePath() : documents).filePath(fileName);
}

// Caption of the export dialogs and also of every error box the preview shows through showError.
const QString ExportCaption = QStringLiteral("Экспорт");

} // namespace

ReportPreview::ReportPreview(Report &report, const PreparedReport &pages, QWidget *parent, PreviewSeams seams)
    : QDialog(parent), report_(report), seams_(std::move(seams)), pages_(pages), printer_(QPrinter::HighResolution)
{
    setWindowTitle(QStringLiteral("Просмотр отчёта"));
    setModal(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(900, 700);
    // Full-page mode puts the painter's origin at the paper's corner; the first page's paper sets
    // the initial layout, and an empty report keeps the printer's default.
    printer_.setFullPage(true);
    if (!pages_.pages.empty())
        printer_.setPageLayout(pageLayoutFor(pages_.pages.front()));

    auto *layout = new QVBoxLayout(this);
    buttons_ = new QWidget(this);
    auto *row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons_);

    view_ = new QPrintPreviewWidget(&printer_, this);
    layout->addWidget(view_, 1);
    if (!pages_.notes.isEmpty()) {
        auto *notes = new QLabel(pages_.notes.join(QLatin1Char('\n')), this);
        notes->setObjectName(QStringLiteral("notes"));
        notes->setWordWrap(true);
        notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(notes);
    }
    // The view asks for pages each time it repaints, so after setupPage replaces pages_ the next
    // updatePreview draws the new ones.
    connect(view_, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { printPages(pages_, *printer); });

    addButton(QStringLiteral("Печать"), &ReportPreview::printReport);
    addButton(ExportCaption, &ReportPreview::exportSpreadsheet);
    addButton(QStringLiteral("Сохранить в PDF"), &ReportPreview::saveToPdf);
    addViewButton(QStringLiteral("Увеличить"), [this] { view_->zoomIn(); });
    addViewButton(QStringLiteral("Уменьшить"), [this] { view_->zoomOut(); });
    addViewButton(QStringLiteral("Страница целиком"), [this] { view_->fitInView(); });
    addViewButton(QStringLiteral("По ширине"), [this] { view_->fitToWidth(); });
    addButton(QStringLiteral("Параметры страницы"), &ReportPreview::setupPage);
    row->addStretch(1);
    // The count is taken once here; setupPage's new preparation does not change this label.
    auto *pageCount = new QLabel(QStringLiteral("Страниц: %1").arg(pages_.pages.size()), buttons_);
    pageCount->setObjectName(QStringLiteral("pageCount"));
    row->addWidget(pageCount);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), buttons_);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);

    view_->fitInView();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::addButton(const QString &caption, void (ReportPreview::*slot)())
{
    auto *button = new QPushButton(caption, buttons_);
    // Keeps Enter in the dialog from triggering whichever toolbar button last had focus.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    buttons_->layout()->addWidget(button);
}

void ReportPreview::addViewButton(const QString &caption, const std::function<void()> &action)
{
    auto *button = new QPushButton(caption, buttons_);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, action);
    buttons_->layout()->addWidget(button);
}

void ReportPreview::showError(const QString &text)
{
    messages::show(this, {text, ExportCaption, messages::Icon::Error, messages::Buttons::Ok});
}

void ReportPreview::printReport()
{
    // A fresh printer per run, so the device chosen in the print dialog never changes printer_,
    // which backs the view; it starts with the current layout.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(printer_.pageLayout());
    // Range and limits both follow the page count, e.g. 1..12 for a twelve-page report.
    printer.setFromTo(1, int(pages_.pages.size()));
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, int(pages_.pages.size()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // printPages is false when the painter could not begin on the chosen printer or could not
    // finish.
    if (!printPages(pages_, printer))
        showError(QStringLiteral("Не удалось начать печать на принтере %1.").arg(printer.printerName()));
}

QString ReportPreview::askTarget(const QString &caption, const QString &proposed, const QString &filter,
                                 const QString &suffix)
{
    QString path = seams_.saveFileName(this, caption, proposedPath(proposed), filter);
    if (path.isEmpty())
        return {};
    // A missing suffix gets the default: "report" becomes "report.xlsx", while "report.txt" keeps
    // its own suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    // Checked on the completed name, the one that will really be written; the dialog itself was
    // told not to confirm.
    if (QFileInfo::exists(path)) {
        const messages::Answer answer = messages::show(
            this, {QStringLiteral("Файл %1 уже существует. Заменить его?").arg(QDir::toNativeSeparators(path)),
                   caption, messages::Icon::Question, messages::Buttons::YesNo});
        if (answer != messages::Answer::Yes)
            return {};
    }
    return path;
}

void ReportPreview::exportSpreadsheet()
{
    const QString path = askTarget(ExportCaption, QStringLiteral("Promlog.xlsx"),
                                   QStringLiteral("Книга Excel (*.xlsx)"), QStringLiteral("xlsx"));
    if (path.isEmpty())
        return;
    QProgressDialog progress(QStringLiteral("Экспорт в таблицу…"), QStringLiteral("Отмена"), 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    // The progress box appears only when the export lasts longer than half a second.
    progress.setMinimumDuration(500);
    bool written = false;
    try {
        written = writeXlsx(pages_, path, [&progress](int done, int total) {
            // Kept at least 1 so the range never collapses to 0..0 when writeXlsx reports no work.
            progress.setMaximum(std::max(total, 1));
            progress.setValue(done);
            // The callback's answer to writeXlsx: false once the operator pressed Отмена.
            return !progress.wasCanceled();
        });
    } catch (const ReportError &error) {
        progress.close();
        showError(error.message());
        return;
    }
    progress.close();
    // When writeXlsx reports false, nothing is opened and no message follows.
    if (!written)
        return;
    // A written file with no application to open it is still reported as saved, with an
    // information box instead of an error.
    if (!seams_.openUrl(QUrl::fromLocalFile(path))) {
        messages::show(this, {QStringLiteral("Таблица сохранена в файл %1, но на компьютере нет программы, "
                                             "которая открывает такие файлы.")
                                  .arg(QDir::toNativeSeparators(path)),
                              ExportCaption, messages::Icon::Information, messages::Buttons::Ok});
    }
}

void ReportPreview::saveToPdf()
{
    const QString caption = QStringLiteral("Сохранить в PDF");
    const QString path = askTarget(caption, QStringLiteral("Promlog.pdf"),
                                   QStringLiteral("Документ PDF (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    try {
        // Unlike the spreadsheet, the PDF is not opened after writing.
        writePdf(pages_, path);
    } catch (const ReportError &error) {
        showError(error.message());
    }
}

void ReportPreview::setupPage()
{
    // Offers the first page's paper with the template's own margins, not the layout last chosen,
    // so the dialog starts from what the report uses.
    if (!pages_.pages.empty()) {
        QPageLayout offered = pageLayoutFor(pages_.pages.front());
        offered.setMargins(pages_.pages.front().marginsMillimetres);
        printer_.setPageLayout(offered);
    }
    QPageSetupDialog dialog(&printer_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout chosen = printer_.pageLayout();
    LayoutOptions options;
    options.printedAt = pages_.printedAt;
    // The chosen paper and margins go to a new preparation in millimetres; printedAt is carried
    // over so the printing time on the pages stays the same.
    options.paper = PaperSetup{chosen.fullRect(QPageLayout::Millimeter).size(),
                               chosen.margins(QPageLayout::Millimeter)};
    // The datasets are walked again; an error there must not escape into
    // the event loop.
    try {
        // When prepare throws, pages_ keeps the earlier pages and the view shows those again.
        pages_ = report_.prepare(options);
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()));
    }
    // Makes the view emit paintRequested again, which repaints from the current pages_.
    view_->updatePreview();
}

void showModalPreview(Report &report, const PreparedReport &pages, QWidget *parent)
{
    // Uses the desktop seams; exec blocks until the dialog closes.
    ReportPreview preview(report, pages, parent);
    preview.exec();
}

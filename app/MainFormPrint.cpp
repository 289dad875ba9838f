#include "app/Mainunit.h"

#include "database/ListQuery.h"
#include "grid/TestGrid.h"
#include "locations/Locations.h"
#include "messages/Messages.h"
#include "preview/ReportPreview.h"
#include "report/ReportError.h"
#include "workplace/Session.h"

#include <QPushButton>
#include <QSettings>

namespace {

// Every way of printing: the list's controls and the grid stay disabled
// while the report is up, and the current row, the controls and the focus
// come back afterwards even when the report ends in an error. A template
// without the data band or the page footer prints nothing.
void printThrough(TMainForm &form, workplace::PrintScope scope)
{
    ListQuery &list = form.session().list();
    list.disableControls();
    form.TestsDBGridEh->setEnabled(false);
    const int recNo = list.recNo();
    const auto restore = [&form, &list, recNo] {
        if (recNo > 0)
            list.setRecNo(recNo);
        list.enableControls();
        form.TestsDBGridEh->setEnabled(true);
        form.TestsDBGridEh->setFocus();
    };
    try {
        if (form.session().setUpPrint(scope) == workplace::PrintGap::None) {
            Report &report = form.session().report();
            form.showPreview(report, report.prepare(), &form);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

} // namespace

void TMainForm::setUpPrinting()
{
    UserDataset &chosen = session_.chosenDataset();
    chosen.onFirst = [this] { frxMainUserDataSetFirst(); };
    chosen.onNext = [this] { frxMainUserDataSetNext(); };
    chosen.onPrior = [this] { frxMainUserDataSetPrior(); };
    chosen.onCheckEOF = [this](bool &eof) { frxMainUserDataSetCheckEOF(eof); };
    showPreview = &showModalPreview;

    LoadReportTemplate = [this](const QString &templatePath) {
        // A template that is there but unreadable only switches printing
        // off: the rest of the activation (opening the list) still runs.
        try {
            return session_.report().loadFromFile(chosenTemplate(templatePath));
        } catch (const ReportError &error) {
            messages::show(this, {error.message() + QStringLiteral("\nПечать отчётов недоступна."),
                                  QString::fromUtf8(messages::ApplicationTitle), messages::Icon::Warning,
                                  messages::Buttons::Ok});
            return false;
        }
    };
    ClearReport = [this] { session_.report().clear(); };
}

// The setting "ReportTemplate" names another template than the default one:
// a shipped one (report-instruments.fr3, the protocol by instrument) or the
// operator's own.
QString TMainForm::chosenTemplate(const QString &defaultPath) const
{
    const std::unique_ptr<QSettings> settings = openSettings();
    return locations::chosenTemplatePath(
        settings ? settings->value(QStringLiteral("ReportTemplate")).toString() : QString(), defaultPath);
}

void TMainForm::PrintBitBtnClick()
{
    printThrough(*this, TestsDBGridEh->selectedCount() > 0 ? workplace::PrintScope::Chosen
                                                           : workplace::PrintScope::Listed);
}

void TMainForm::TestsDBGridEhDblClick()
{
    if (!PrintBitBtn->isEnabled())
        return;
    printThrough(*this, workplace::PrintScope::Current);
}

void TMainForm::frxMainUserDataSetFirst()
{
    PrintIndex = 0;
    // The selection cannot change while the modal preview is up.
    printBookmarks_ = TestsDBGridEh->selectedBookmarks();
    PrintCount = qint32(printBookmarks_.size());
    if (PrintCount > 0)
        session_.list().gotoBookmark(printBookmarks_.at(0));
}

void TMainForm::frxMainUserDataSetNext()
{
    ++PrintIndex;
    if (PrintIndex < PrintCount)
        session_.list().gotoBookmark(printBookmarks_.at(PrintIndex));
}

void TMainForm::frxMainUserDataSetPrior()
{
    --PrintIndex;
    if (PrintIndex >= 0 && PrintIndex < PrintCount)
        session_.list().gotoBookmark(printBookmarks_.at(PrintIndex));
}

void TMainForm::frxMainUserDataSetCheckEOF(bool &eof)
{
    eof = PrintIndex >= PrintCount;
}

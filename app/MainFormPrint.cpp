#include "app/Mainunit.h"

#include "database/ListQuery.h"
#include "grid/TestGrid.h"
#include "messages/Messages.h"
#include "report/ReportError.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

namespace {

const QString MasterDataName = QStringLiteral("MasterData1");
const QString PageFooterName = QStringLiteral("ReportPageFooter");

// Both ways of printing: the list's controls and the grid stay disabled
// while the report is up, and the current row, the controls and the focus
// come back afterwards even when the report ends in an error.
void printThrough(TMainForm &form, const std::function<void(ReportBand &data, ReportComponent &footer)> &configure)
{
    form.ADOMainQuery->disableControls();
    form.TestsDBGridEh->setEnabled(false);
    const int recNo = form.ADOMainQuery->recNo();
    const auto restore = [&form, recNo] {
        if (recNo > 0)
            form.ADOMainQuery->setRecNo(recNo);
        form.ADOMainQuery->enableControls();
        form.TestsDBGridEh->setEnabled(true);
        form.TestsDBGridEh->setFocus();
    };
    try {
        ReportBand *band = form.frxMainReport.findBand(MasterDataName);
        ReportComponent *footer = form.frxMainReport.findObject(PageFooterName);
        if (band && footer) {
            configure(*band, *footer);
            form.frxMainReport.showReport(&form);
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
    frxMainReport.addDataset(&frxMainDBDataset);
    frxMainReport.addDataset(&frxMainUserDataSet);
    frxMainUserDataSet.onFirst = [this] { frxMainUserDataSetFirst(); };
    frxMainUserDataSet.onNext = [this] { frxMainUserDataSetNext(); };
    frxMainUserDataSet.onPrior = [this] { frxMainUserDataSetPrior(); };
    frxMainUserDataSet.onCheckEOF = [this](bool &eof) { frxMainUserDataSetCheckEOF(eof); };

    LoadReportTemplate = [this](const QString &templatePath) {
        // A template that is there but unreadable only switches printing
        // off: the rest of the activation (opening the list) still runs.
        try {
            return frxMainReport.loadFromFile(chosenTemplate(templatePath));
        } catch (const ReportError &error) {
            messages::show(this, {error.message() + QStringLiteral("\nПечать отчётов недоступна."),
                                  QString::fromUtf8(messages::ApplicationTitle), messages::Icon::Warning,
                                  messages::Buttons::Ok});
            return false;
        }
    };
    ClearReport = [this] { frxMainReport.clear(); };
}

// The setting "ReportTemplate" names another template than the default one:
// a shipped one (report-instruments.fr3, the protocol by instrument) or the
// operator's own; a bare file name is looked for beside the default.
QString TMainForm::chosenTemplate(const QString &defaultPath) const
{
    const std::unique_ptr<QSettings> settings = openSettings();
    const QString chosen = settings ? settings->value(QStringLiteral("ReportTemplate")).toString().trimmed() : QString();
    if (chosen.isEmpty())
        return defaultPath;
    return QFileInfo(defaultPath).dir().filePath(chosen);
}

void TMainForm::PrintBitBtnClick()
{
    printThrough(*this, [this](ReportBand &data, ReportComponent &footer) {
        if (TestsDBGridEh->selectedCount() > 0) {
            data.datasetName = frxMainUserDataSet.userName();
        } else {
            frxMainDBDataset.setRange(ListQueryDataset::RangeBegin::First, ListQueryDataset::RangeEnd::Last);
            data.datasetName = frxMainDBDataset.userName();
        }
        footer.visible = true;
    });
}

void TMainForm::TestsDBGridEhDblClick()
{
    if (!PrintBitBtn->isEnabled())
        return;
    printThrough(*this, [this](ReportBand &data, ReportComponent &footer) {
        data.datasetName = frxMainDBDataset.userName();
        frxMainDBDataset.setRange(ListQueryDataset::RangeBegin::Current, ListQueryDataset::RangeEnd::Current);
        footer.visible = false;
    });
}

void TMainForm::frxMainUserDataSetFirst()
{
    PrintIndex = 0;
    // The selection cannot change while the modal preview is up.
    printBookmarks_ = TestsDBGridEh->selectedBookmarks();
    PrintCount = qint32(printBookmarks_.size());
    if (PrintCount > 0)
        ADOMainQuery->gotoBookmark(printBookmarks_.at(0));
}

void TMainForm::frxMainUserDataSetNext()
{
    ++PrintIndex;
    if (PrintIndex < PrintCount)
        ADOMainQuery->gotoBookmark(printBookmarks_.at(PrintIndex));
}

void TMainForm::frxMainUserDataSetPrior()
{
    --PrintIndex;
    if (PrintIndex >= 0 && PrintIndex < PrintCount)
        ADOMainQuery->gotoBookmark(printBookmarks_.at(PrintIndex));
}

void TMainForm::frxMainUserDataSetCheckEOF(bool &eof)
{
    eof = PrintIndex >= PrintCount;
}

#include "app/Mainunit.h"

#include "database/ListQuery.h"
#include "grid/TestGrid.h"
#include "messages/Messages.h"
#include "report/ReportError.h"

#include <QPushButton>

namespace {

const QString MasterDataName = QStringLiteral("MasterData1");
const QString PageFooterName = QStringLiteral("ReportPageFooter");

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
            return frxMainReport.loadFromFile(templatePath);
        } catch (const ReportError &error) {
            messages::show(this, {error.message() + QStringLiteral("\nПечать отчётов недоступна."),
                                  QString::fromUtf8(messages::ApplicationTitle), messages::Icon::Warning,
                                  messages::Buttons::Ok});
            return false;
        }
    };
    ClearReport = [this] { frxMainReport.clear(); };
}

void TMainForm::PrintBitBtnClick()
{
    ADOMainQuery->disableControls();
    TestsDBGridEh->setEnabled(false);
    const int recNo = ADOMainQuery->recNo();
    const auto restore = [this, recNo] {
        if (recNo > 0)
            ADOMainQuery->setRecNo(recNo);
        ADOMainQuery->enableControls();
        TestsDBGridEh->setEnabled(true);
        TestsDBGridEh->setFocus();
    };
    try {
        ReportBand *band = frxMainReport.findBand(MasterDataName);
        ReportDataset *dataset = &frxMainUserDataSet;
        if (TestsDBGridEh->selectedCount() == 0) {
            frxMainDBDataset.setRange(ListQueryDataset::RangeBegin::First, ListQueryDataset::RangeEnd::Last);
            dataset = &frxMainDBDataset;
        }
        ReportComponent *footer = frxMainReport.findObject(PageFooterName);
        if (band && footer) {
            band->datasetName = dataset->userName();
            footer->visible = true;
            frxMainReport.showReport(this);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TMainForm::TestsDBGridEhDblClick()
{
    if (!PrintBitBtn->isEnabled())
        return;
    ADOMainQuery->disableControls();
    TestsDBGridEh->setEnabled(false);
    const int recNo = ADOMainQuery->recNo();
    const auto restore = [this, recNo] {
        if (recNo > 0)
            ADOMainQuery->setRecNo(recNo);
        TestsDBGridEh->setEnabled(true);
        ADOMainQuery->enableControls();
        TestsDBGridEh->setFocus();
    };
    try {
        ReportBand *band = frxMainReport.findBand(MasterDataName);
        ReportComponent *footer = frxMainReport.findObject(PageFooterName);
        if (band && footer) {
            band->datasetName = frxMainDBDataset.userName();
            frxMainDBDataset.setRange(ListQueryDataset::RangeBegin::Current, ListQueryDataset::RangeEnd::Current);
            footer->visible = false;
            frxMainReport.showReport(this);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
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

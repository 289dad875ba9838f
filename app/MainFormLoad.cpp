#include "app/Mainunit.h"

#include "app/Loadunit.h"
#include "database/ListQuery.h"
#include "grid/TestGrid.h"
#include "instrument/DownloadSummary.h"
#include "messages/Messages.h"

void TMainForm::LoadBitBtnClick()
{
    IsLoading = true;
    ADOMainQuery->disableControls();
    ADOMainQueryAfterScroll();
    // The list follows again and the status bar tells the truth, whatever
    // way the load ends.
    const auto restore = [this] {
        ADOMainQuery->enableControls();
        TestsDBGridEh->setFocus();
        IsLoading = false;
        ADOMainQueryAfterScroll();
    };
    try {
        if (LoadForm->exec() == QDialog::Accepted) {
            messages::show(this, {instrument::downloadSummaryText(LoadForm->AvailableCount, LoadForm->LoadedCount,
                                                                  LoadForm->NewCount),
                                  QStringLiteral("Загрузка данных"), messages::Icon::None, messages::Buttons::Ok});
            SelectDevice(LoadForm->LoadedDeviceID);
            if (LoadForm->NewCount != 0)
                ApplyFilter();
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

#include "app/Mainunit.h"

#include "app/Loadunit.h"
#include "app/StatusPanels.h"
#include "database/ListQuery.h"
#include "grid/TestGrid.h"
#include "instrument/DownloadSummary.h"
#include "messages/Messages.h"
#include "workplace/Session.h"

void TMainForm::LoadBitBtnClick()
{
    IsLoading = true;
    session_.list().disableControls();
    ADOMainQueryAfterScroll();
    // The list follows again and the status bar tells the truth, whatever
    // way the load ends.
    const auto restore = [this] {
        session_.list().enableControls();
        TestsDBGridEh->setFocus();
        IsLoading = false;
        ADOMainQueryAfterScroll();
    };
    // What the load window wants read (its transfer log failing) goes to
    // the status bar.
    connect(LoadForm, &TLoadForm::notice, InfoStatusBar, &StatusPanels::showNotice, Qt::UniqueConnection);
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

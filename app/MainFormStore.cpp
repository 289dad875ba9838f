/*
 * Shows which store the session uses, lets the operator switch to another, and reads the list
 * afresh when another workplace changes the store. A database callback starts a single-shot timer,
 * and its timeout runs StoreChangedElsewhere, which puts the reading off by restarting the timer
 * while the window is busy. Switching disables the list controls and connects through the password
 * dialog. On success it clears the grid's sort markers and selection, shows the new store and
 * refills the instrument list.
 */
#include "app/Guarded.h"
#include "app/Mainunit.h"
#include "app/PasswordDialog.h"
#include "app/StatusPanels.h"
#include "app/StoreChoice.h"
#include "app/StoreDialog.h"
#include "database/StoreLocation.h"
#include "database/DatabaseError.h"
#include "database/ListQuery.h"
#include "grid/TestGrid.h"
#include "messages/Messages.h"
#include "workplace/DatabaseWording.h"
#include "workplace/Session.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// How soon after another workplace's notice the list is read afresh; notices
// that come meanwhile (a download stores in batches) join the same reading.
constexpr int StoreChangedDelayMs = 700;

} // namespace

void TMainForm::setUpStore()
{
    bind(StoreSpeedButton, &QToolButton::clicked, &TMainForm::StoreSpeedButtonClick);
    storeChangedTimer_ = new QTimer(this);
    storeChangedTimer_->setSingleShot(true);
    storeChangedTimer_->setInterval(StoreChangedDelayMs);
    connect(storeChangedTimer_, &QTimer::timeout, this,
            [this] { runGuarded(this, [this] { StoreChangedElsewhere(); }); });
    session_.database().setChangedElsewhere([this] {
        // A running timer is not restarted, so a burst of notices within the delay gives one
        // reading 700 ms after the first notice.
        if (!storeChangedTimer_->isActive())
            storeChangedTimer_->start();
    });
    ShowStore();
}

void TMainForm::ShowStore()
{
    const StoreLocation &store = session_.database().location();
    InfoStatusBar->setStoreName(store.name());
    // Copies are of the file; a server's store is backed up with the
    // server's own tools.
    BackupBitBtn->setEnabled(!store.isServer());
    RestoreBitBtn->setEnabled(!store.isServer());
}

void TMainForm::StoreSpeedButtonClick()
{
    const std::unique_ptr<QSettings> settings = openSettings();
    StoreChoice current;
    if (settings)
        current = StoreChoice::read(*settings, options_.databaseFile);
    else
        current.file = options_.databaseFile;
    // The dialog opens on the store in use, whatever the settings say.
    const StoreLocation &inUse = session_.database().location();
    current.server = inUse.isServer();
    (inUse.isServer() ? current.uri : current.file) = inUse.text();

    StoreDialog dialog(current, this);
    // The settings are written only after the switch succeeded, so a store that failed to open is
    // not remembered.
    if (dialog.exec() != QDialog::Accepted || !SwitchStore(dialog.location()))
        return;
    if (settings)
        dialog.choice().write(*settings);
}

void TMainForm::OpenStore()
{
    if (session_.database().isOpen())
        return;
    connectAskingPassword(this, session_.database().location(),
                          [this](const StoreLocation &store) { session_.database().switchTo(store); });
}

bool TMainForm::SwitchStore(const StoreLocation &store)
{
    ListQuery &list = session_.list();
    list.disableControls();
    try {
        connectAskingPassword(this, store, [this](const StoreLocation &location) {
            session_.switchStore(location, currentFilter());
        });
    } catch (const DatabaseError &error) {
        list.enableControls();
        messages::showStandardError(this, workplace::message(error));
        return false;
    }
    TestsDBGridEh->clearSortMarkers();
    TestsDBGridEh->clearSelectedRows();
    list.enableControls();
    ShowStore();
    RefillDeviceList();
    return true;
}

bool TMainForm::isIdle() const
{
    return !IsLoading && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

void TMainForm::StoreChangedElsewhere()
{
    if (!isIdle()) {
        // While the window is busy, the reading is put off by another delay rather than dropped.
        storeChangedTimer_->start();
        return;
    }
    if (!session_.list().isOpen())
        return;
    TestsDBGridEh->reopen();
    RefillDeviceList();
}

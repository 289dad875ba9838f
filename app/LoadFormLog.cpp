// Every download through the window leaves a transfer log for support; the
// window's link opens the folder of logs or saves the newest one elsewhere.
#include "app/Loadunit.h"

#include "app/Guarded.h"
#include "locations/Locations.h"
#include "messages/Messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QToolButton>
#include <QUrl>

namespace {

// Returns the path of the last matching name in name order, or empty when the folder holds none or
// does not exist.
QString newestLog()
{
    const QDir folder(locations::transferLogFolder());
    const QStringList logs = folder.entryList({QStringLiteral("download-*.log")}, QDir::Files, QDir::Name);
    return logs.isEmpty() ? QString() : folder.filePath(logs.last());
}

} // namespace

void TLoadForm::setUpTransferLog()
{
    TransferLogButton = new QToolButton(this);
    TransferLogButton->setText(QStringLiteral("Журнал обмена…"));
    TransferLogButton->setToolTip(QStringLiteral("Журналы обмена с прибором для службы поддержки"));
    TransferLogButton->setAutoRaise(true);
    TransferLogButton->setPopupMode(QToolButton::InstantPopup);
    TransferLogButton->setGeometry(2, 80, 96, 25);
    auto *menu = new QMenu(TransferLogButton);
    QAction *open = menu->addAction(QStringLiteral("Открыть папку журналов"));
    QAction *save = menu->addAction(QStringLiteral("Сохранить последний журнал…"));
    // Checked each time the menu opens, so saving is offered only while a log exists.
    connect(menu, &QMenu::aboutToShow, this, [save] { save->setEnabled(!newestLog().isEmpty()); });
    // Both actions run guarded, so a thrown error shows the standard box instead of leaving
    // through the slot.
    connect(open, &QAction::triggered, this, [this] { runGuarded(this, [] { openTransferLogFolder(); }); });
    connect(save, &QAction::triggered, this, [this] { runGuarded(this, [this] { saveNewestTransferLog(); }); });
    TransferLogButton->setMenu(menu);
}

void TLoadForm::openTransferLogFolder()
{
    const QString folder = locations::transferLogFolder();
    // The folder is made first, so there is something to open even before any download has written
    // a log.
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TLoadForm::saveNewestTransferLog()
{
    const QString newest = newestLog();
    // The log may be gone since the menu enabled this action; then there is nothing to save.
    if (newest.isEmpty())
        return;
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить журнал обмена"),
                                                        QDir::home().filePath(QFileInfo(newest).fileName()),
                                                        QStringLiteral("Журнал обмена (*.log)"));
    if (target.isEmpty())
        return;
    // QFile::copy does not overwrite, so a file already at the chosen path is removed first.
    QFile::remove(target);
    if (!QFile::copy(newest, target))
        messages::showStandardError(this, QStringLiteral("Не удалось сохранить журнал обмена в %1").arg(target));
}

// Every download through the window leaves a transfer log for support; the
// window's link opens the folder of logs or saves the newest one elsewhere.
#include "app/Loadunit.h"

#include "app/Guarded.h"
#include "locations/Locations.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>

namespace {

QString newestLog()
{
    const QDir folder(locations::transferLogFolder());
    const QStringList logs = folder.entryList({QStringLiteral("download-*.log")}, QDir::Files, QDir::Name);
    return logs.isEmpty() ? QString() : folder.filePath(logs.last());
}

} // namespace

void TLoadForm::setUpTransferLog()
{
    TransferLogLabel = new QLabel(QStringLiteral("<a href=\"log\">Журнал обмена…</a>"), this);
    TransferLogLabel->setGeometry(5, 84, 93, 17);
    TransferLogLabel->setToolTip(QStringLiteral("Журналы обмена с прибором для службы поддержки"));
    TransferLogLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(TransferLogLabel, &QLabel::linkActivated, this,
            [this] { runGuarded(this, [this] { TransferLogLabelClick(); }); });
}

void TLoadForm::TransferLogLabelClick()
{
    QMenu menu(this);
    QAction *open = menu.addAction(QStringLiteral("Открыть папку журналов"));
    QAction *save = menu.addAction(QStringLiteral("Сохранить последний журнал…"));
    const QString newest = newestLog();
    save->setEnabled(!newest.isEmpty());
    const QAction *chosen = menu.exec(TransferLogLabel->mapToGlobal(QPoint(0, TransferLogLabel->height())));
    if (chosen == open) {
        QDir().mkpath(locations::transferLogFolder());
        QDesktopServices::openUrl(QUrl::fromLocalFile(locations::transferLogFolder()));
    } else if (chosen == save) {
        const QString target = QFileDialog::getSaveFileName(
            this, QStringLiteral("Сохранить журнал обмена"), QDir::home().filePath(QFileInfo(newest).fileName()),
            QStringLiteral("Журнал обмена (*.log)"));
        if (!target.isEmpty()) {
            QFile::remove(target);
            QFile::copy(newest, target);
        }
    }
}

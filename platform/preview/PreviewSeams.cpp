/*
 * Builds the real desktop seams: a save dialog told not to confirm overwriting, since the preview
 * asks itself, and QDesktopServices to open a file.
 */
#include "preview/PreviewSeams.h"

#include <QDesktopServices>
#include <QFileDialog>

PreviewSeams PreviewSeams::desktop()
{
    PreviewSeams seams;
    seams.saveFileName = [](QWidget *parent, const QString &caption, const QString &proposed,
                            const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    seams.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return seams;
}

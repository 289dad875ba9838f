#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// The preview's ways out to the desktop, replaceable so tests run without a
// person.
struct PreviewSeams {
    // Returns the chosen file or an empty text when the operator cancelled.
    // The preview asks before overwriting, so the dialog need not.
    std::function<QString(QWidget *parent, const QString &caption, const QString &proposed,
                          const QString &filter)>
        saveFileName;
    // Opens a file with the desktop's default application; false when none could.
    std::function<bool(const QUrl &url)> openUrl;

    static PreviewSeams desktop();
};

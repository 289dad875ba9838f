#pragma once

#include "backup/CopyCheck.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// Progress of a copy or a restore on the window's own thread: the window
// keeps repainting, and a modal progress box appears once the work has taken
// longer than a second. Input waits until the work is done, so no second
// operation can start inside the first.
class BackupProgress {
public:
    BackupProgress(QWidget *window, const QString &label);
    ~BackupProgress();
    BackupProgress(const BackupProgress &) = delete;
    BackupProgress &operator=(const BackupProgress &) = delete;

    backup::Progress callback();
    // The box, once it is shown; null before.
    QProgressDialog *dialog() const { return dialog_.get(); }

    static constexpr int ShowAfterMs = 1000;

private:
    void step(int percent);

    QWidget *window_;
    QString label_;
    std::unique_ptr<QProgressDialog> dialog_;
    QElapsedTimer started_;
    QElapsedTimer pumped_;
};

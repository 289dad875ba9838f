/*
 * Reports the percentages a copy or restore sends through callback(). A wait cursor is set at
 * construction, a modal box appears after ShowAfterMs, and events are pumped every 30 ms so the
 * window repaints while input waits.
 */
#include "app/BackupProgress.h"

#include <QApplication>
#include <QProgressDialog>

BackupProgress::BackupProgress(QWidget *window, const QString &label)
    : window_(window), label_(label)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    started_.start();
    pumped_.start();
}

BackupProgress::~BackupProgress()
{
    dialog_.reset();
    QApplication::restoreOverrideCursor();
}

backup::Progress BackupProgress::callback()
{
    // The callback captures this, so it must not be called once this object is destroyed.
    return [this](int percent) { step(percent); };
}

void BackupProgress::step(int percent)
{
    if (!dialog_ && started_.elapsed() >= ShowAfterMs) {
        // No cancel button: a copy cut short is worth nothing, and the
        // operation it guards would go ahead without it.
        dialog_ = std::make_unique<QProgressDialog>(label_, QString(), 0, 100, window_);
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->show();
    }
    if (dialog_) {
        // A negative percent means the share done is unknown; a 0..0 range turns the bar into a
        // busy indicator.
        if (percent < 0) {
            dialog_->setRange(0, 0);
        } else {
            dialog_->setRange(0, 100);
            dialog_->setValue(percent);
        }
    }
    // Events are processed at most every 30 ms, with user input excluded, so no second operation
    // can start inside this one.
    if (pumped_.elapsed() >= 30) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        pumped_.restart();
    }
}

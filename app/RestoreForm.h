#pragma once

#include "app/SettingsFactory.h"
#include "backup/BackupPlace.h"
#include "backup/CopyNames.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "Восстановить из копии…": the copies in the backup folder, newest first,
// with their date, kind, test count and instruments; the operator picks one
// or another file, and may move the folder or change how many copies are
// kept. The counts and instruments are read one copy at a time after the
// window is up, so a folder of big copies opens at once.
class TRestoreForm : public QDialog {
    Q_OBJECT
public:
    TRestoreForm(const backup::BackupPlace &place, SettingsFactory settings, QWidget *parent = nullptr);

    QTableWidget *CopiesTable;
    QPushButton *RestoreButton;
    QPushButton *OtherFileButton;
    QPushButton *CancelButton;
    QLabel *FolderLabel;
    QPushButton *FolderButton;
    QSpinBox *DailySpinBox;
    QSpinBox *OperationSpinBox;

    // The copy chosen, once the dialog was accepted.
    QString chosenCopy() const { return chosen_; }
    const backup::BackupPlace &place() const { return place_; }
    // All rows carry their test count and instruments.
    bool summariesRead() const { return nextSummary_ >= copies_.size(); }
    void setFolder(const QString &folder);

    // Asks for a file or a folder; tests answer instead of a person.
    std::function<QString(QWidget *parent)> askOtherFile;
    std::function<QString(QWidget *parent, const QString &current)> askFolder;

private:
    void listCopies();
    void scheduleSummary();
    void readNextSummary();
    void restoreSelected();
    void chooseOtherFile();
    void chooseFolder();
    void storeCounts();

    backup::BackupPlace place_;
    SettingsFactory settings_;
    QList<backup::StoredCopy> copies_;
    qsizetype nextSummary_ = 0;
    int listing_ = 0;  // tells a stale queued summary from the current list
    QString chosen_;
};

// The words for a copy's kind in the list.
QString copyKindText(backup::CopyKind kind);

/*
 * Backup and restore for the main window: it adds the backup buttons to the right panel, makes
 * automatic copies before row deletions and imports and once a day, writes manual copies to a file
 * the operator picks, and restores the database from a chosen copy. Copies go to the place
 * backupPlace() reads from settings, options and the database path, and their names and due dates
 * use now(), which takes its date from the options. A restore runs in a fixed order: prepare the
 * copy, close the list, replace the database, then reopen the list and refill the device list.
 * Database errors end up in message boxes or, for automatic copies, in the status bar.
 */
#include "app/BackupProgress.h"
#include "app/Mainunit.h"
#include "app/RestoreForm.h"
#include "app/StatusPanels.h"
#include "backup/AutomaticCopies.h"
#include "backup/DatabaseCopy.h"
#include "backup/Restore.h"
#include "database/DatabaseError.h"
#include "database/ListQuery.h"
#include "grid/TestGrid.h"
#include "messages/Messages.h"
#include "workplace/DatabaseWording.h"
#include "workplace/Session.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>

namespace {

void showFailure(QWidget *parent, const QString &text)
{
    messages::show(parent, {text, QStringLiteral("Ошибка!"), messages::Icon::Warning, messages::Buttons::Ok});
}

void showInformation(QWidget *parent, const QString &text)
{
    messages::show(parent, {text, QStringLiteral("Информация."), messages::Icon::Information, messages::Buttons::Ok});
}

// The path as the operator reads it in messages: absolute, with the platform's own separators.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString MainFormOptions::defaultBackupFolder()
{
    return backup::BackupPlace::defaultFolder();
}

void TMainForm::setUpBackups()
{
    BackupGroupBox = new QGroupBox(QStringLiteral("Резервные копии"), RightPanel);
    BackupGroupBox->setGeometry(0, 180, 130, 96);
    BackupBitBtn = new QPushButton(QStringLiteral("Резервная копия…"), BackupGroupBox);
    BackupBitBtn->setGeometry(4, 20, 122, 25);
    // Too long for the panel's width on one line.
    RestoreBitBtn = new QPushButton(QStringLiteral("Восстановить\nиз копии…"), BackupGroupBox);
    RestoreBitBtn->setGeometry(4, 51, 122, 38);
    bind(BackupBitBtn, &QPushButton::clicked, &TMainForm::BackupBitBtnClick);
    bind(RestoreBitBtn, &QPushButton::clicked, &TMainForm::RestoreBitBtnClick);
    // Every deletion of grid rows is preceded by an automatic copy of kind Delete, because this
    // runs on the grid's rowsAboutToBeDeleted signal.
    connect(TestsDBGridEh, &TestGrid::rowsAboutToBeDeleted, this,
            [this] { MakeAutomaticCopy(backup::CopyKind::Delete); });
}

QDateTime TMainForm::now() const
{
    // The date is the options' today(), not the system date, combined with the current time of
    // day, so copy names and due checks follow that date.
    return QDateTime(options_.today(), QTime::currentTime());
}

backup::BackupPlace TMainForm::backupPlace() const
{
    // The settings object lives only for this call; the folder option and the database path are
    // read alongside it.
    const std::unique_ptr<QSettings> settings = openSettings();
    return backup::BackupPlace::read(settings.get(), options_.backupFolder, session_.database().path());
}

void TMainForm::MakeDailyCopy()
{
    // Nothing is copied while the database is closed; dailyCopyDue decides from the place and the
    // options' date.
    if (session_.database().isOpen() && backup::dailyCopyDue(backupPlace(), options_.today()))
        MakeAutomaticCopy(backup::CopyKind::Daily);
}

void TMainForm::MakeAutomaticCopy(backup::CopyKind kind)
{
    // Copies are files beside a file store; a server store is backed up on
    // the server, by its own means.
    if (session_.database().location().isServer())
        return;
    try {
        // A failure here becomes a status-bar notice, not a message box, and the caller carries
        // on, for example with the import that asked for the copy.
        session_.openDatabase();
        // The progress window lasts for the try block and receives the copy's progress through its
        // callback.
        BackupProgress progress(this, QStringLiteral("Резервное копирование базы данных…"));
        backup::makeCopy(session_.database(), backupPlace(), kind, now(), progress.callback());
    } catch (const DatabaseError &error) {
        InfoStatusBar->showNotice(workplace::message(error));
    }
}

QString TMainForm::askWithBackupSaveDialog(QWidget *parent, const QString &proposedPath)
{
    // The dialog opens in the proposed file's folder with its name filled in; the mdb default
    // suffix is added to a name typed without one. It returns an empty string on cancel or when no
    // file is selected.
    QFileDialog dialog(parent, QStringLiteral("Резервная копия"), QFileInfo(proposedPath).absolutePath(),
                       QStringLiteral("Access Data Base (*.mdb)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("mdb"));
    dialog.selectFile(QFileInfo(proposedPath).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void TMainForm::BackupBitBtnClick()
{
    const backup::BackupPlace place = backupPlace();
    // The milliseconds are dropped from the time that goes into the proposed name.
    const QString proposed = QDir(place.folder).filePath(
        backup::copyFileName({place.prefix, now().addMSecs(-now().time().msec()), backup::CopyKind::Manual, 1}));
    const QString file = askBackupFile(this, proposed);
    // An empty name means the operator cancelled.
    if (file.isEmpty())
        return;
    backup::CopySummary summary;
    try {
        session_.openDatabase();
        BackupProgress progress(this, QStringLiteral("Резервное копирование базы данных…"));
        summary = backup::writeCopy(session_.database(), file, progress.callback());
    } catch (const DatabaseError &error) {
        showFailure(this, workplace::message(error));
        return;
    }
    // The number of tests comes from the summary writeCopy returned.
    showInformation(this, QStringLiteral("Резервная копия записана: %1 (тестов: %2).").arg(shown(file)).arg(summary.tests));
}

QString TMainForm::chooseWithRestoreForm(TMainForm *form)
{
    TRestoreForm dialog(form->backupPlace(), form->options().settings, form);
    // An empty string is returned unless the form was accepted.
    return dialog.exec() == QDialog::Accepted ? dialog.chosenCopy() : QString();
}

void TMainForm::RestoreBitBtnClick()
{
    const QString copy = chooseRestoreCopy(this);
    if (copy.isEmpty())
        return;
    const messages::Answer answer = messages::show(
        this, {QStringLiteral("Заменить базу данных копией %1?\nНынешняя база данных будет сохранена в папке копий.")
                   .arg(shown(copy)),
               QStringLiteral("Восстановление"), messages::Icon::Question, messages::Buttons::YesNo});
    // The restore runs only on Yes.
    if (answer == messages::Answer::Yes)
        RestoreFrom(copy);
}

bool TMainForm::RestoreFrom(const QString &copy)
{
    // The restore is split into two steps: prepare can fail without anything being closed, while
    // replace needs the list closed.
    backup::Restore restore(session_.database(), copy, backupPlace());
    try {
        BackupProgress progress(this, QStringLiteral("Восстановление базы данных…"));
        restore.prepare(now(), progress.callback());
    } catch (const DatabaseError &error) {
        showFailure(this, workplace::message(error));
        return false;
    }
    // Whether the list was open is recorded so that a failed replace puts it back as it was.
    const bool listed = session_.list().isOpen();
    session_.list().close();
    try {
        restore.replace();
    } catch (const DatabaseError &error) {
        showFailure(this, workplace::message(error));
        // The old database is still in its place.
        if (listed)
            session_.list().open();
        return false;
    }
    // The shown device is remembered by its text and searched for after the refill; findText gives
    // -1 when the restored database lacks it, which leaves no entry chosen.
    const QString device = DeviceComboBox->currentText();
    // After a successful replace the list is opened, even if it was closed before.
    session_.list().open();
    FillDeviceList();
    DeviceComboBox->setCurrentIndex(DeviceComboBox->findText(device, Qt::MatchFixedString));
    QString text = QStringLiteral("База данных восстановлена из копии %1 (тестов: %2).")
                       .arg(shown(copy))
                       .arg(restore.restored().tests);
    // setAside() is where the previous database was saved, and is empty when nothing was saved.
    if (!restore.setAside().isEmpty())
        text += QStringLiteral("\nПрежняя база данных сохранена: %1").arg(shown(restore.setAside()));
    showInformation(this, text);
    return true;
}

bool TMainForm::OfferRestore(const QString &openError)
{
    const QString path = session_.database().path();
    // Only for a file that is there but unusable: a missing file and one
    // another program holds are not cured by a restore.
    if (session_.database().isOpen() || !QFileInfo::exists(path) || backup::heldByAnotherProgram(path))
        return false;
    const messages::Answer answer = messages::show(
        this, {messages::standardErrorText(openError) + QStringLiteral("\n\nВосстановить базу данных из резервной копии?"),
               QString::fromUtf8(messages::ApplicationTitle), messages::Icon::Error, messages::Buttons::YesNo});
    if (answer == messages::Answer::Yes)
        RestoreBitBtnClick();
    return true;
}

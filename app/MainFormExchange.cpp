/*
 * Export and import of tests through mdb files, each chosen in a non-native file dialog built by
 * makeDialog. Export writes the tests that match the filter controls as they stand now. Import
 * first makes an automatic copy of kind Import, then adds the file's tests, refills the device
 * list while keeping the chosen device, and reopens the list only when tests were added. A wait
 * cursor covers each long step on this thread and is restored before any message box opens.
 */
#include "app/DatePicker.h"
#include "app/Mainunit.h"
#include "database/DatabaseError.h"
#include "database/Exchange.h"
#include "database/ListQuery.h"
#include "messages/Messages.h"
#include "workplace/DatabaseWording.h"
#include "workplace/Session.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLocale>
#include <QToolButton>

namespace {

const char *const FileFilter = "Access Data Base (*.mdb)";

// Export and import take a while on big files and run on this thread.
class WaitCursor {
public:
    // The override cursor is set on construction and restored on destruction, also when an
    // exception leaves the scope; copying is deleted so that no restore happens twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

void showError(QWidget *parent, const QString &text, messages::Icon icon)
{
    messages::show(parent, {text, QStringLiteral("Ошибка!"), icon, messages::Buttons::Ok});
}

void showInformation(QWidget *parent, const QString &text)
{
    messages::show(parent, {text, QStringLiteral("Информация."), messages::Icon::Information, messages::Buttons::Ok});
}

std::unique_ptr<QFileDialog> makeDialog(QWidget *parent, const QString &title)
{
    // The dialog starts in the current working directory.
    auto dialog = std::make_unique<QFileDialog>(parent, title, QStringLiteral("."), QLatin1String(FileFilter));
    dialog->setDefaultSuffix(QStringLiteral("mdb"));
    // The desktop's own dialog would list the file among recent documents.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setSizeGripEnabled(true);
    return dialog;
}

QString chosenFile(QFileDialog &dialog)
{
    // An empty string is returned on cancel or when no file is selected.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::unique_ptr<QFileDialog> TMainForm::makeExportSaveDialog(QWidget *parent, const QString &proposedName)
{
    auto dialog = makeDialog(parent, QStringLiteral("Экспорт данных из базы"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(proposedName);
    return dialog;
}

std::unique_ptr<QFileDialog> TMainForm::makeImportOpenDialog(QWidget *parent)
{
    auto dialog = makeDialog(parent, QStringLiteral("Импорт файлов в базу"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be chosen.
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

QString TMainForm::askWithExportSaveDialog(QWidget *parent, const QString &proposedName)
{
    return chosenFile(*makeExportSaveDialog(parent, proposedName));
}

QString TMainForm::askWithImportOpenDialog(QWidget *parent)
{
    return chosenFile(*makeImportOpenDialog(parent));
}

QString TMainForm::defaultExportFileName() const
{
    // The date in the locale's short format: 5/18/16 becomes 5-18-16.mdb.
    QString date = QLocale().toString(options().today(), QLocale::ShortFormat);
    // Short formats such as 5/18/16 would otherwise name folders.
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    date.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return date + QStringLiteral(".mdb");
}

void TMainForm::ExportBitBtnClick()
{
    // Nothing is exported when the list is closed or holds no records.
    if (!session_.list().isOpen() || session_.list().recordCount() == 0) {
        showError(this, workplace::noDataText(), messages::Icon::Error);
        return;
    }
    const QString file = askExportFile(this, defaultExportFileName());
    if (file.isEmpty())
        return;

    // The filter as the controls say now, even when a typed date has not
    // been applied to the list yet.
    const FilterState filter = currentFilter();

    ExchangeOutcome outcome;
    {
        // The wait cursor sits in its own block so that it is gone before the result message
        // appears.
        const WaitCursor wait;
        outcome = exchange::exportTests(session_.database(), filter, file);
    }
    // A successful export gives an information box and an ExportFailed status the standard error
    // box; every other status gives a warning.
    switch (outcome.status) {
    case ExchangeOutcome::Status::Exported:
        showInformation(this, workplace::message(outcome));
        break;
    case ExchangeOutcome::Status::ExportFailed:
        messages::showStandardError(this, workplace::message(outcome));
        break;
    default:
        showError(this, workplace::message(outcome), messages::Icon::Warning);
        break;
    }
}

void TMainForm::ImportBitBtnClick()
{
    const QString file = askImportFile(this);
    if (file.isEmpty())
        return;
    // The copy is made before the import so that the database as it was can be restored; a failed
    // copy does not stop the import.
    MakeAutomaticCopy(backup::CopyKind::Import);

    ExchangeOutcome outcome;
    try {
        const WaitCursor wait;
        session_.openDatabase();
        outcome = exchange::importTests(session_.database(), file);
    } catch (const DatabaseError &) {
        // A DatabaseError from opening or importing is reported in the same way as an unsuccessful
        // outcome.
        outcome.status = ExchangeOutcome::Status::ImportFailed;
    }
    if (!outcome.succeeded()) {
        showError(this, workplace::importFailedText(), messages::Icon::Warning);
        return;
    }
    showInformation(this, workplace::message(outcome));

    try {
        const QString device = DeviceComboBox->currentText();
        // The device list is refilled so that it holds devices the import brought in, and the
        // previously shown device is chosen again by its text.
        FillDeviceList();
        DeviceComboBox->setCurrentIndex(DeviceComboBox->findText(device, Qt::MatchFixedString));
        // The list is reopened only when tests were added. Its controls are disabled while it
        // reopens and enabled again on failure too, before the exception reaches the outer catch.
        if (outcome.added != 0) {
            session_.list().disableControls();
            try {
                session_.list().close();
                session_.list().open();
            } catch (...) {
                session_.list().enableControls();
                throw;
            }
            session_.list().enableControls();
        }
    } catch (const DatabaseError &) {
        showError(this, workplace::importFailedText(), messages::Icon::Warning);
    }
}

/*
 * Lists the backup copies of one folder in a table and returns the one the operator picks, or a
 * file chosen through askOtherFile. listCopies fills date and kind at once and leaves placeholders
 * in the other columns. A chain of zero-delay timers then reads one copy's summary per turn of the
 * event loop, each step queueing the next until summariesRead. Moving the folder relists and bumps
 * listing_, so a step queued for the old list does nothing. Folder and copy counts are written
 * through the settings factory as they change, and place() returns the edited place.
 */
#include "app/RestoreForm.h"

#include "clock/WallClock.h"

#include "backup/CopyCheck.h"
#include "workplace/DatabaseWording.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The order matches the header labels and the texts array in listCopies; ColumnCount sizes both.
enum Column { DateColumn, KindColumn, TestsColumn, InstrumentsColumn, ColumnCount };

QString askFileWithDialog(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Восстановить из копии"), QString(),
                       QStringLiteral("Резервные копии (*.mdb);;Все файлы (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancelling, or accepting with nothing selected, gives an empty string, which chooseOtherFile
    // reads as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString askFolderWithDialog(QWidget *parent, const QString &current)
{
    // getExistingDirectory returns an empty string on cancel, and chooseFolder then keeps the
    // current folder.
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Папка резервных копий"), current,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

QSpinBox *countBox(int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    // The boxes never offer zero, so at least one copy of each kind is kept.
    box->setRange(1, 999);
    box->setValue(value);
    return box;
}

} // namespace

QString copyKindText(backup::CopyKind kind)
{
    switch (kind) {
    case backup::CopyKind::Daily: return QStringLiteral("ежедневная");
    case backup::CopyKind::Delete: return QStringLiteral("перед удалением");
    case backup::CopyKind::Import: return QStringLiteral("перед импортом");
    case backup::CopyKind::Restore: return QStringLiteral("перед восстановлением");
    case backup::CopyKind::Manual: return QStringLiteral("по запросу");
    case backup::CopyKind::Damaged: return QStringLiteral("неисправная база");
    }
    // Reached only for a value outside the listed kinds; such a copy shows an empty kind.
    return {};
}

TRestoreForm::TRestoreForm(const backup::BackupPlace &place, SettingsFactory settings, QWidget *parent)
    : QDialog(parent), askOtherFile(&askFileWithDialog), askFolder(&askFolderWithDialog), place_(place),
      settings_(std::move(settings))
{
    setWindowTitle(QStringLiteral("Восстановить из копии"));
    resize(640, 400);

    CopiesTable = new QTableWidget(0, ColumnCount, this);
    CopiesTable->setHorizontalHeaderLabels(
        {QStringLiteral("Дата"), QStringLiteral("Копия"), QStringLiteral("Тестов"), QStringLiteral("Приборы")});
    CopiesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    CopiesTable->setSelectionMode(QAbstractItemView::SingleSelection);
    CopiesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CopiesTable->verticalHeader()->hide();
    CopiesTable->horizontalHeader()->setStretchLastSection(true);
    CopiesTable->setWordWrap(false);
    CopiesTable->setColumnWidth(DateColumn, 140);
    CopiesTable->setColumnWidth(KindColumn, 150);
    CopiesTable->setColumnWidth(TestsColumn, 70);

    FolderLabel = new QLabel(this);
    FolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FolderButton = new QPushButton(QStringLiteral("Изменить папку…"), this);
    DailySpinBox = countBox(place_.dailyCopies, this);
    OperationSpinBox = countBox(place_.operationCopies, this);

    RestoreButton = new QPushButton(QStringLiteral("Восстановить"), this);
    OtherFileButton = new QPushButton(QStringLiteral("Другой файл…"), this);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    RestoreButton->setDefault(true);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(FolderLabel, 1);
    folderRow->addWidget(FolderButton);
    auto *counts = new QFormLayout;
    counts->addRow(QStringLiteral("Хранить ежедневных копий:"), DailySpinBox);
    counts->addRow(QStringLiteral("Хранить копий перед операциями:"), OperationSpinBox);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OtherFileButton);
    buttons->addStretch(1);
    buttons->addWidget(RestoreButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CopiesTable, 1);
    layout->addLayout(folderRow);
    layout->addLayout(counts);
    layout->addLayout(buttons);

    connect(RestoreButton, &QPushButton::clicked, this, &TRestoreForm::restoreSelected);
    connect(CopiesTable, &QTableWidget::cellDoubleClicked, this, &TRestoreForm::restoreSelected);
    connect(OtherFileButton, &QPushButton::clicked, this, &TRestoreForm::chooseOtherFile);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FolderButton, &QPushButton::clicked, this, &TRestoreForm::chooseFolder);
    connect(DailySpinBox, &QSpinBox::valueChanged, this, &TRestoreForm::storeCounts);
    connect(OperationSpinBox, &QSpinBox::valueChanged, this, &TRestoreForm::storeCounts);
    // Called last, once the widgets exist and signals are connected. The first summary step waits
    // for the event loop, so the window appears before any copy is opened.
    listCopies();
}

void TRestoreForm::setFolder(const QString &folder)
{
    place_.folder = folder;
    place_.chosen = true;
    // With no factory nothing is written, though the in-memory place still changes. The settings
    // object is destroyed on leaving the if.
    if (const std::unique_ptr<QSettings> settings = settings_ ? settings_() : nullptr)
        backup::BackupPlace::writeFolder(*settings, folder);
    listCopies();
}

void TRestoreForm::listCopies()
{
    FolderLabel->setText(QStringLiteral("Папка копий: %1").arg(QDir::toNativeSeparators(place_.folder)));
    copies_ = backup::listCopies(place_.folder, place_.prefix);
    CopiesTable->setRowCount(int(copies_.size()));
    for (int row = 0; row < copies_.size(); ++row) {
        const backup::StoredCopy &copy = copies_[row];
        // Tests shows "…" until its summary arrives, and Instruments stays empty.
        const QString texts[ColumnCount] = {WallClock::fromDateTime(copy.name.taken).toShownText(),
                                            copyKindText(copy.name.kind), QStringLiteral("…"), QString()};
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            // Every cell of the row carries the full path as its tooltip.
            item->setToolTip(QDir::toNativeSeparators(copy.path));
            CopiesTable->setItem(row, column, item);
        }
    }
    // The first row is selected so Restore works at once. With no copies, Restore is disabled
    // below.
    if (!copies_.isEmpty())
        CopiesTable->selectRow(0);
    RestoreButton->setEnabled(!copies_.isEmpty());
    // Progress restarts at row 0 for the new list. listing_ changes so that an older queued step
    // compares unequal and stops.
    nextSummary_ = 0;
    ++listing_;
    scheduleSummary();
}

void TRestoreForm::scheduleSummary()
{
    // The context object `this` cancels the call if the dialog is gone. listing is captured by
    // value, so the check compares against the list that queued it.
    QTimer::singleShot(0, this, [this, listing = listing_] {
        if (listing == listing_)
            readNextSummary();
    });
}

void TRestoreForm::readNextSummary()
{
    // Ends the chain once every row has its summary.
    if (summariesRead())
        return;
    // Post-increment: this row is read and the next step moves to the one after.
    const qsizetype row = nextSummary_++;
    const backup::CopySummary summary = backup::summariseCopy(copies_[row].path);
    // An unusable copy shows a dash for tests and the refusal reason in place of instruments.
    CopiesTable->item(int(row), TestsColumn)->setText(summary.usable() ? QString::number(summary.tests) : QStringLiteral("—"));
    CopiesTable->item(int(row), InstrumentsColumn)
        ->setText(summary.usable() ? summary.instruments.join(QStringLiteral(", ")) : workplace::copyReason(summary.refusal));
    // One copy per event-loop turn keeps the window responsive between copies of a large folder.
    scheduleSummary();
}

void TRestoreForm::restoreSelected()
{
    // A double-click also lands here; the clicked cell is ignored and the current row is used. -1
    // means no row is current.
    const int row = CopiesTable->currentRow();
    if (row < 0 || row >= copies_.size())
        return;
    chosen_ = copies_[row].path;
    accept();
}

void TRestoreForm::chooseOtherFile()
{
    // A missing asker is treated like a cancel.
    const QString file = askOtherFile ? askOtherFile(this) : QString();
    if (file.isEmpty())
        return;
    chosen_ = file;
    accept();
}

void TRestoreForm::chooseFolder()
{
    const QString folder = askFolder ? askFolder(this, place_.folder) : QString();
    // An empty answer means cancel, and the folder is kept.
    if (!folder.isEmpty())
        setFolder(folder);
}

void TRestoreForm::storeCounts()
{
    // Both counts are stored whenever either box changes, so the saved pair always matches the
    // boxes.
    place_.dailyCopies = DailySpinBox->value();
    place_.operationCopies = OperationSpinBox->value();
    if (const std::unique_ptr<QSettings> settings = settings_ ? settings_() : nullptr)
        backup::BackupPlace::writeCounts(*settings, place_.dailyCopies, place_.operationCopies);
}

/*
 * Filtering of the test list: the filter controls are read into a FilterState, the list statement
 * is built from it, and the list is reopened only when that statement differs from the current
 * one. The device combo box starts with "Все" at index 0, followed by the stored device numbers.
 * The status-bar panels show the record count, the current record and the selection count. The
 * grid's cell colours follow each row's result code. Every change to the filter controls ends in
 * ApplyFilter.
 */
#include "app/DatePicker.h"
#include "app/Inputnumberunit.h"
#include "app/Mainunit.h"
#include "app/StatusPanels.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"
#include "grid/TestGrid.h"
#include "workplace/Session.h"

#include <QComboBox>
#include <QSqlRecord>
#include <QToolButton>

namespace {

// The list statement as it stands, without the blanks and control characters
// around it, for comparison with a freshly built one.
QString trimmedStatement(const QString &statement)
{
    // Every character with a code up to the space is cut from both ends, so "\n SELECT … \t"
    // becomes "SELECT …"; characters inside are kept.
    qsizetype first = 0;
    qsizetype last = statement.size();
    while (first < last && statement.at(first).unicode() <= u' ')
        ++first;
    while (last > first && statement.at(last - 1).unicode() <= u' ')
        --last;
    return statement.mid(first, last - first);
}

} // namespace

FilterState TMainForm::currentFilter() const
{
    FilterState filter;
    // The dates are read even when the date filter is off; deviceIndex 0 is the "Все" entry.
    filter.dateFilterOn = FilterSpeedButton->isChecked();
    filter.from = DateTimePicker1->date();
    filter.to = DateTimePicker2->date();
    filter.deviceIndex = DeviceComboBox->currentIndex();
    filter.deviceText = DeviceComboBox->currentText();
    return filter;
}

void TMainForm::ApplyFilter()
{
    const FilterState filter = currentFilter();
    FilterSpeedButton->setToolTip(filter.dateFilterOn ? QStringLiteral("Показаны записи за выбранный промежуток")
                                                      : QStringLiteral("Показать записи за выбранный промежуток"));

    const QString statement = listStatement(filter);
    // An unchanged statement reopens nothing, except for a server store, where the grid is
    // reopened to pick up new rows.
    if (trimmedStatement(session_.list().statement()) == statement) {
        // Other workplaces store on a server too: the same filter is read
        // afresh to show their tests.
        if (session_.database().location().isServer() && session_.list().isOpen())
            TestsDBGridEh->reopen();
        return;
    }

    // Sort markers and the selection refer to the old rows, so they are cleared. The controls are
    // disabled while the list reopens and enabled again on failure too, and the exception is then
    // rethrown.
    session_.list().disableControls();
    TestsDBGridEh->clearSortMarkers();
    TestsDBGridEh->clearSelectedRows();
    try {
        session_.list().close();
        session_.list().setStatement(statement);
        session_.list().open();
    } catch (...) {
        session_.list().enableControls();
        throw;
    }
    session_.list().enableControls();
}

void TMainForm::FillDeviceList()
{
    DeviceComboBox->clear();
    DeviceComboBox->addItem(QStringLiteral("Все"));
    // The caller picks the entry to show.
    DeviceComboBox->setCurrentIndex(-1);
    // One entry per row of the device query, after "Все".
    const QList<QSqlRecord> devices = session_.scratch().open(deviceListStatement());
    for (const QSqlRecord &device : devices)
        DeviceComboBox->addItem(device.value(QStringLiteral("DeviceID")).toString());
}

void TMainForm::ShowDevice(const QString &deviceId)
{
    // MatchFixedString compares whole texts and ignores case. A device that is not listed is added
    // at the end and chosen.
    int index = DeviceComboBox->findText(deviceId, Qt::MatchFixedString);
    if (index < 0) {
        DeviceComboBox->addItem(deviceId);
        index = DeviceComboBox->count() - 1;
    }
    DeviceComboBox->setCurrentIndex(index);
}

void TMainForm::SelectDevice(const QString &deviceId)
{
    ShowDevice(deviceId);
    ApplyFilter();
}

void TMainForm::RefillDeviceList()
{
    // With "Все" or no entry chosen, the list ends on "Все" after the refill; otherwise the same
    // device is chosen again, and added if the new list lacks it.
    const QString shown = DeviceComboBox->currentIndex() > 0 ? DeviceComboBox->currentText() : QString();
    FillDeviceList();
    if (shown.isEmpty())
        DeviceComboBox->setCurrentIndex(0);
    else
        ShowDevice(shown);
}

void TMainForm::DeviceComboBoxChange()
{
    ApplyFilter();
}

void TMainForm::FilterClick()
{
    ApplyFilter();
}

void TMainForm::DateChange()
{
    // Changing a date turns the date filter on before the list is filtered.
    FilterSpeedButton->setChecked(true);
    ApplyFilter();
}

void TMainForm::FindButtonClick()
{
    TestsDBGridEh->showFindDialog();
    TestsDBGridEh->setFocus();
}

void TMainForm::ADOMainQueryAfterScroll()
{
    // During loading, panel 0 says so, the other two are cleared, and nothing else is updated.
    if (IsLoading) {
        InfoStatusBar->setPanelText(0, QStringLiteral("Загрузка данных"));
        InfoStatusBar->setPanelText(1, QString());
        InfoStatusBar->setPanelText(2, QString());
        return;
    }
    // While the list's controls are disabled, no panel is updated.
    if (session_.list().controlsDisabled())
        return;
    const bool open = session_.list().isOpen();
    InfoStatusBar->setPanelText(
        0, QStringLiteral("Показано записей: ") + QString::number(open ? session_.list().recordCount() : 0));
    // A negative record number is shown as 0.
    const int position = open ? session_.list().recNo() : -1;
    InfoStatusBar->setPanelText(1, QStringLiteral("Текущая запись: ") + QString::number(position < 0 ? 0 : position));
    TestsDBGridEhSelectionChanged();
}

void TMainForm::TestsDBGridEhSelectionChanged()
{
    const int selected = TestsDBGridEh->selectedCount();
    InfoStatusBar->setPanelText(2, selected > 0 ? QStringLiteral("Выбрано: ") + QString::number(selected) : QString());
}

void TMainForm::TestsDBGridEhGetCellParams(const TestRow &row, CellParams &params)
{
    // Result code 0 is shown green, 1 red, 4 and 5 blue on yellow, and any other code blue.
    switch (row.resultCode) {
    case 0: params.font = QColor(0, 128, 0); break;
    case 1: params.font = QColor(255, 0, 0); break;
    case 4:
    case 5:
        params.font = QColor(0, 0, 255);
        params.background = QColor(255, 255, 0);
        break;
    default: params.font = QColor(0, 0, 255); break;
    }
}

void TMainForm::NumberSpeedButtonClick()
{
    if (!InputNumberForm || InputNumberForm->exec() != QDialog::Accepted)
        return;
    // The digits typed, read as a number, so 1234 picks 1234-A391 although
    // the field shows the cleared fifth position as 0; then the text as shown,
    // for a stored number written some other way.
    const QString typed = InputNumberForm->instrumentNumber();
    // Empty typed digits skip the first lookup; both lookups match whole texts and ignore case.
    int index = typed.isEmpty() ? -1 : DeviceComboBox->findText(typed, Qt::MatchFixedString);
    if (index < 0)
        index = DeviceComboBox->findText(InputNumberForm->shownText(), Qt::MatchFixedString);
    if (index < 0)
        return;
    DeviceComboBox->setCurrentIndex(index);
    DeviceComboBoxChange();
}

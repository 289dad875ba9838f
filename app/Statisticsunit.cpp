/*
 * The statistics window. The constructor reads the settings, queries every statistic once, builds
 * the widgets, fills the table, draws the check chart and only then connects the handlers.
 * Handlers change a setting, store it through the settings source and rebuild either the table or
 * the check chart from data already read; only the calibration series is queried again. printout,
 * savePdf and saveXlsx turn the same state into paper, PDF and spreadsheet.
 */
#include "app/Statisticsunit.h"

#include "clock/WallClock.h"

#include "app/Guarded.h"
#include "database/ScratchQuery.h"
#include "report/PdfOutput.h"
#include "report/XlsxExport.h"
#include "statistics/AlcoholHistogram.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QChartView>

#include <stdexcept>

namespace {

// Red for overdue checks, as in the printout.
const QColor overdueColour(255, 0, 0);

// The operator's reading of a number typed with a comma or a point; empty is
// "not set".
std::optional<double> typedValue(const QLineEdit *edit)
{
    return statistics::alcoholValue(edit->text());
}

// Writes a setting with a comma for the decimal point, so 0.35 shows as "0,35"; an unset value
// gives empty text, and the placeholder shows instead.
QString shownValue(const std::optional<double> &value)
{
    return value ? QString::number(*value).replace(QLatin1Char('.'), QLatin1Char(',')) : QString();
}

QChartView *chartView(QChart *chart)
{
    auto *view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

} // namespace

TStatisticsForm::TStatisticsForm(ScratchQuery &query, const FilterState &filter, const QDate &today,
                                 SettingsSource settings, ClassColours colours, QWidget *parent)
    : QDialog(parent), query_(query), filter_(filter), today_(today), settingsSource_(std::move(settings)),
      colours_(std::move(colours))
{
    {
        // The QSettings lives only for this block and is released once the settings are loaded;
        // with no source, load gets a null pointer.
        const std::unique_ptr<QSettings> stored = settingsSource_ ? settingsSource_() : nullptr;
        settings_ = StatisticsSettings::load(stored.get());
    }
    // The catch restores the wait cursor before rethrowing, so a failed query does not leave the
    // cursor set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        devices_ = statistics::deviceStatistics(query_, filter_);
        perPeriod_ = statistics::groupByPeriod(statistics::dailyCounts(query_, filter_));
        histogram_ = statistics::alcoholHistogram(query_, filter_);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // Order matters. The table and the chart need the widgets. The handlers are connected last, so
    // the spin-box value and combo index set in buildLayout neither save settings nor redraw. That
    // is why showCheckChart is called directly.
    buildLayout();
    fillTable();
    showCheckChart();
    connectHandlers();
}

void TStatisticsForm::buildLayout()
{
    setWindowTitle(QStringLiteral("Статистика"));
    resize(1100, 760);

    FilterLabel = new QLabel(describe(filter_));
    DevicesTable = new QTableWidget;
    DevicesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DevicesTable->verticalHeader()->hide();
    DevicesTable->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    LimitSpinBox = new QSpinBox;
    // The check limit runs from one day to 36500 days.
    LimitSpinBox->setRange(1, 36500);
    LimitSpinBox->setValue(settings_.checkLimitDays);
    LimitSpinBox->setSuffix(QStringLiteral(" дн."));

    auto *limitRow = new QHBoxLayout;
    limitRow->addWidget(FilterLabel, 1);
    limitRow->addWidget(new QLabel(QStringLiteral("Поверка просрочена, если ей больше:")));
    limitRow->addWidget(LimitSpinBox);

    PeriodChartView = chartView(testsPerPeriodChart(perPeriod_, colours_));
    AlcoholChartView = chartView(alcoholHistogramChart(histogram_, colours_));
    CheckDeviceComboBox = new QComboBox;
    for (const statistics::DeviceStatistics &device : std::as_const(devices_))
        CheckDeviceComboBox->addItem(device.deviceId);
    // The filtered instrument is preselected only when the filter names one and it has statistics;
    // index 0 of the filter stands for all instruments. Otherwise the first instrument stays
    // current.
    const int chosen = CheckDeviceComboBox->findText(filter_.deviceText);
    if (filter_.deviceIndex > 0 && chosen >= 0)
        CheckDeviceComboBox->setCurrentIndex(chosen);
    ReferenceEdit = new QLineEdit(shownValue(settings_.reference.reference));
    ToleranceEdit = new QLineEdit(shownValue(settings_.reference.tolerance));
    for (QLineEdit *edit : {ReferenceEdit, ToleranceEdit}) {
        edit->setMaximumWidth(80);
        edit->setPlaceholderText(QStringLiteral("не задан"));
    }
    // Starts empty; showCheckChart gives it its chart.
    CheckChartView = new QChartView;
    CheckChartView->setRenderHint(QPainter::Antialiasing);
    auto *checkPage = new QWidget;
    auto *checkControls = new QHBoxLayout;
    checkControls->addWidget(new QLabel(QStringLiteral("Прибор:")));
    checkControls->addWidget(CheckDeviceComboBox);
    checkControls->addSpacing(16);
    checkControls->addWidget(new QLabel(QStringLiteral("Эталон:")));
    checkControls->addWidget(ReferenceEdit);
    checkControls->addWidget(new QLabel(QStringLiteral("Допуск ±:")));
    checkControls->addWidget(ToleranceEdit);
    checkControls->addStretch(1);
    auto *checkLayout = new QVBoxLayout(checkPage);
    checkLayout->setContentsMargins(0, 4, 0, 0);
    checkLayout->addLayout(checkControls);
    checkLayout->addWidget(CheckChartView, 1);

    ChartsTabWidget = new QTabWidget;
    ChartsTabWidget->addTab(PeriodChartView, QStringLiteral("Тесты по времени"));
    ChartsTabWidget->addTab(AlcoholChartView, QStringLiteral("Содержание алкоголя"));
    ChartsTabWidget->addTab(checkPage, QStringLiteral("Поверки"));

    PrintButton = new QPushButton(QStringLiteral("Печать"));
    PdfButton = new QPushButton(QStringLiteral("Сохранить PDF"));
    XlsxButton = new QPushButton(QStringLiteral("Сохранить .xlsx"));
    CloseButton = new QPushButton(QStringLiteral("Закрыть"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(PrintButton);
    buttons->addWidget(PdfButton);
    buttons->addWidget(XlsxButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(limitRow);
    layout->addWidget(DevicesTable, 1);
    layout->addWidget(ChartsTabWidget, 2);
    layout->addLayout(buttons);
}

void TStatisticsForm::connectHandlers()
{
    // Each handler bound here runs inside runGuarded, so exceptions such as the one
    // PrintButtonClick throws are raised there. Close is connected directly.
    const auto bind = [this](auto *sender, auto signal, void (TStatisticsForm::*handler)()) {
        connect(sender, signal, this, [this, handler] { runGuarded(this, [this, handler] { (this->*handler)(); }); });
    };
    bind(LimitSpinBox, &QSpinBox::valueChanged, &TStatisticsForm::LimitSpinBoxChange);
    bind(CheckDeviceComboBox, &QComboBox::currentIndexChanged, &TStatisticsForm::CheckDeviceComboBoxChange);
    // Both edits lead to ReferenceChange, which reads both, so finishing either one stores the
    // pair.
    bind(ReferenceEdit, &QLineEdit::editingFinished, &TStatisticsForm::ReferenceChange);
    bind(ToleranceEdit, &QLineEdit::editingFinished, &TStatisticsForm::ReferenceChange);
    bind(PrintButton, &QPushButton::clicked, &TStatisticsForm::PrintButtonClick);
    bind(PdfButton, &QPushButton::clicked, &TStatisticsForm::PdfButtonClick);
    bind(XlsxButton, &QPushButton::clicked, &TStatisticsForm::XlsxButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

QString TStatisticsForm::describe(const FilterState &filter)
{
    // Device index 0 means all instruments; without the date filter the dates read "все".
    const QString device = filter.deviceIndex == 0 ? QStringLiteral("Все") : filter.deviceText;
    const QString dates = filter.dateFilterOn ? filter.from.toString(WallClock::shownDateFormat()) + QStringLiteral(" – ")
                                                    + filter.to.toString(WallClock::shownDateFormat())
                                              : QStringLiteral("все");
    return QStringLiteral("Прибор: %1; даты: %2").arg(device, dates);
}

statistics::StatisticsTable TStatisticsForm::table() const
{
    return statistics::statisticsTable(devices_, today_, settings_.checkLimitDays);
}

void TStatisticsForm::fillTable()
{
    // The table is built again from devices_ each time, because the overdue marks depend on the
    // current limit.
    const statistics::StatisticsTable shown = table();
    // clear drops both the items and the header labels; both are set again below.
    DevicesTable->clear();
    DevicesTable->setColumnCount(int(shown.header.size()));
    DevicesTable->setRowCount(int(shown.rows.size()));
    DevicesTable->setHorizontalHeaderLabels(shown.header);
    for (int r = 0; r < shown.rows.size(); ++r) {
        for (int c = 0; c < shown.rows[r].size(); ++c) {
            const statistics::StatisticsCell &cell = shown.rows[r][c];
            auto *item = new QTableWidgetItem(cell.text);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            if (cell.overdue)
                item->setForeground(overdueColour);
            DevicesTable->setItem(r, c, item);
        }
    }
    // The class columns are headed in the colours the grid gives their rows.
    for (size_t i = 0; i < statistics::resultClasses.size(); ++i) {
        if (QTableWidgetItem *head = DevicesTable->horizontalHeaderItem(int(i) + 2))
            head->setForeground(colours_(statistics::resultClasses[i].code).font);
    }
    DevicesTable->resizeColumnsToContents();
    // A height of three lines leaves room for the header titles to wrap.
    DevicesTable->horizontalHeader()->setMinimumHeight(DevicesTable->fontMetrics().height() * 3);
}

void TStatisticsForm::showCheckChart()
{
    const QString device = CheckDeviceComboBox->currentText();
    // With no instruments nothing is queried, and the chart gets an empty series.
    checks_ = CheckDeviceComboBox->count() == 0 ? QList<statistics::CalibrationPoint>()
                                                : statistics::calibrationSeries(query_, filter_, device);
    // setChart does not delete the view's previous chart, so it is deleted here once the new one
    // is in place.
    QChart *old = CheckChartView->chart();
    CheckChartView->setChart(calibrationChart(device, checks_, settings_.reference, colours_));
    delete old;
}

void TStatisticsForm::saveSettings() const
{
    const std::unique_ptr<QSettings> stored = settingsSource_ ? settingsSource_() : nullptr;
    settings_.save(stored.get());
}

void TStatisticsForm::LimitSpinBoxChange()
{
    // The new limit is stored at once, and the table is refilled so the overdue marks follow it.
    settings_.checkLimitDays = LimitSpinBox->value();
    saveSettings();
    fillTable();
}

void TStatisticsForm::CheckDeviceComboBoxChange()
{
    showCheckChart();
}

void TStatisticsForm::ReferenceChange()
{
    // Both values are taken and stored together, then the chart is redrawn with the new reference
    // and tolerance lines.
    settings_.reference.reference = typedValue(ReferenceEdit);
    settings_.reference.tolerance = typedValue(ToleranceEdit);
    saveSettings();
    showCheckChart();
}

StatisticsPrintout TStatisticsForm::printout() const
{
    // The chart factories capture this, so they read the form's data only when called and must run
    // while the form exists. The calibration chart uses the instrument shown in the combo and its
    // last loaded series.
    StatisticsPrintout out;
    out.title = QStringLiteral("Статистика тестов");
    out.filterText = describe(filter_);
    // Stamped with the current time: the date in the shown format, then hours and minutes.
    out.printedText = QStringLiteral("Напечатано: ") + QDateTime::currentDateTime().toString(WallClock::shownDateFormat() + QStringLiteral(" hh:mm"));
    out.table = table();
    out.charts.push_back([this] { return testsPerPeriodChart(perPeriod_, colours_); });
    out.charts.push_back([this] { return alcoholHistogramChart(histogram_, colours_); });
    out.charts.push_back([this] {
        return calibrationChart(CheckDeviceComboBox->currentText(), checks_, settings_.reference, colours_);
    });
    return out;
}

void TStatisticsForm::savePdf(const QString &path) const
{
    // out must outlive writePdf, because the painting lambda captures it by reference.
    const StatisticsPrintout out = printout();
    writePdf(path, StatisticsPrintout::pageLayout(),
             [&out](QPagedPaintDevice &device, QPainter &painter) { out.paint(device, painter); });
}

void TStatisticsForm::saveXlsx(const QString &path) const
{
    const statistics::StatisticsTable shown = table();
    QList<QList<XlsxCell>> rows;
    QList<XlsxCell> header;
    // The header row carries no numbers; each data cell passes its number alongside its text.
    for (const QString &title : shown.header)
        header.append({title, std::nullopt});
    rows.append(header);
    for (const auto &row : shown.rows) {
        QList<XlsxCell> cells;
        for (const statistics::StatisticsCell &cell : row)
            cells.append({cell.text, cell.number});
        rows.append(cells);
    }
    writeXlsxTable(rows, path, QStringLiteral("Статистика"));
}

QString TStatisticsForm::askWithSaveDialog(QWidget *parent, const QString &proposedName, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить"), proposedName, filter);
}

bool TStatisticsForm::askWithPrintDialog(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void TStatisticsForm::PrintButtonClick()
{
    // The page layout is set before the dialog, so the dialog opens on A4 landscape; a cancelled
    // dialog prints nothing.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(StatisticsPrintout::pageLayout());
    if (!askPrinter(printer, this))
        return;
    QPainter painter;
    // If the painter cannot start on the printer, the error is thrown inside runGuarded.
    if (!painter.begin(&printer))
        throw std::runtime_error("Не удалось начать печать");
    // QPrinter is a paged device, so the table and charts break into pages as in the PDF.
    printout().paint(printer, painter);
    painter.end();
}

void TStatisticsForm::PdfButtonClick()
{
    // askSaveFile returns an empty path on cancel, and then nothing is saved.
    const QString path = askSaveFile(this, QStringLiteral("Статистика.pdf"), QStringLiteral("PDF (*.pdf)"));
    if (!path.isEmpty())
        savePdf(path);
}

void TStatisticsForm::XlsxButtonClick()
{
    // As with the PDF, an empty path means the operator cancelled.
    const QString path = askSaveFile(this, QStringLiteral("Статистика.xlsx"), QStringLiteral("Excel (*.xlsx)"));
    if (!path.isEmpty())
        saveXlsx(path);
}

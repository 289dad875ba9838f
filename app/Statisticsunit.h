#pragma once

#include "app/StatisticsCharts.h"
#include "app/StatisticsPrintout.h"
#include "statistics/StatisticsSettings.h"
#include "database/ListStatement.h"
#include "statistics/AlcoholHistogram.h"
#include "statistics/DeviceStatistics.h"
#include "statistics/TestsPerPeriod.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>

class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QSettings;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class ScratchQuery;

// The statistics window over the tests the main window lists: a table per
// instrument, charts, and the same as print, PDF and spreadsheet. Everything
// is read when the window is made; the constructor throws DatabaseError.
class TStatisticsForm : public QDialog {
    Q_OBJECT
public:
    using SettingsSource = std::function<std::unique_ptr<QSettings>()>;

    TStatisticsForm(ScratchQuery &query, const FilterState &filter, const QDate &today, SettingsSource settings,
                    ClassColours colours, QWidget *parent = nullptr);

    // ---- Controls -----------------------------------------------------------
    QLabel *FilterLabel;
    QTableWidget *DevicesTable;
    QSpinBox *LimitSpinBox;
    QTabWidget *ChartsTabWidget;
    QChartView *PeriodChartView;
    QChartView *AlcoholChartView;
    QComboBox *CheckDeviceComboBox;
    QLineEdit *ReferenceEdit;
    QLineEdit *ToleranceEdit;
    QChartView *CheckChartView;
    QPushButton *PrintButton;
    QPushButton *PdfButton;
    QPushButton *XlsxButton;
    QPushButton *CloseButton;

    // ---- Handlers -----------------------------------------------------------
    void LimitSpinBoxChange();
    void CheckDeviceComboBoxChange();
    void ReferenceChange();
    void PrintButtonClick();
    void PdfButtonClick();
    void XlsxButtonClick();

    // ---- Output -------------------------------------------------------------
    StatisticsPrintout printout() const;
    void savePdf(const QString &path) const;  // throws ReportError
    void saveXlsx(const QString &path) const; // throws ReportError
    // Where the operator wants a file (empty when cancelled) and on which
    // printer (false when cancelled); tests replace them.
    std::function<QString(QWidget *parent, const QString &proposedName, const QString &filter)> askSaveFile
        = &askWithSaveDialog;
    std::function<bool(QPrinter &printer, QWidget *parent)> askPrinter = &askWithPrintDialog;
    static QString askWithSaveDialog(QWidget *parent, const QString &proposedName, const QString &filter);
    static bool askWithPrintDialog(QPrinter &printer, QWidget *parent);

    const QList<statistics::DeviceStatistics> &devices() const { return devices_; }
    const statistics::TestsPerPeriod &testsPerPeriod() const { return perPeriod_; }
    const StatisticsSettings &settings() const { return settings_; }

    // "Прибор: Все; даты: 12.05.2016 – 18.05.2016"
    static QString describe(const FilterState &filter);

private:
    void buildLayout();
    void connectHandlers();
    void fillTable();
    void showCheckChart();
    void saveSettings() const;
    statistics::StatisticsTable table() const;

    ScratchQuery &query_;
    FilterState filter_;
    QDate today_;
    SettingsSource settingsSource_;
    ClassColours colours_;
    StatisticsSettings settings_;
    QList<statistics::DeviceStatistics> devices_;
    statistics::TestsPerPeriod perPeriod_;
    statistics::AlcoholHistogram histogram_;
    QList<statistics::CalibrationPoint> checks_;
};

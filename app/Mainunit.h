#pragma once

#include "app/SettingsFactory.h"
#include "backup/CopyNames.h"
#include "locations/Locations.h"
#include "database/ListStatement.h"
#include "grid/TestListModel.h"

#include <QDateTime>
#include <QSettings>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class DatePicker;
struct PreparedReport;
class Report;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
namespace backup {
struct BackupPlace;
}
class StatusPanels;
class StoreLocation;
class TestGrid;
class TInputNumberForm;
class TLoadForm;
namespace workplace {
class Session;
}

// Where the main window finds its template and settings; tests point these
// at temporary ones.
struct MainFormOptions {
    QString templatePath = locations::templatePath();
    SettingsFactory settings = defaultSettings;
    std::function<QDate()> today = &QDate::currentDate;
    // Shown once in the status bar when the window is first prepared.
    QString startupNotice;

    // The database file unless the settings name another store.
    QString databaseFile = locations::databaseFile().path;

    // Where copies go unless the operator chose a folder in the settings.
    QString backupFolder = defaultBackupFolder();

    static QString defaultBackupFolder();
    static std::unique_ptr<QSettings> defaultSettings();
};

// The main window, over a session that holds the data. Its handlers are
// spread over several files, one per feature; each feature declares its
// handlers in its own block below and binds them in connectHandlers()
// (Mainunit.cpp).
class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(workplace::Session &session, MainFormOptions options = {}, QWidget *parent = nullptr);
    ~TMainForm() override;

    workplace::Session &session() const { return session_; }
    const MainFormOptions &options() const { return options_; }
    // Null when the settings cannot be opened.
    std::unique_ptr<QSettings> openSettings() const;
    // The template to print through: the default or the one the settings name.
    QString chosenTemplate(const QString &defaultPath) const;

    // ---- Fields -------------------------------------------------------------
    bool IsLoading = false;
    bool ReportLoaded = false;
    qint32 PrintIndex = 0;
    qint32 PrintCount = 0;

    // The other two windows, set by start-up right after creating them.
    TInputNumberForm *InputNumberForm = nullptr;
    TLoadForm *LoadForm = nullptr;

    // ---- Controls -----------------------------------------------------------
    QWidget *RightPanel;
    QGroupBox *DataBaseGroupBox;
    QPushButton *LoadBitBtn;
    QPushButton *PrintBitBtn;
    QPushButton *ExportBitBtn;
    QPushButton *ImportBitBtn;
    QLabel *URLLabel;
    QPushButton *CloseBitBtn;

    QWidget *MainPanel;
    QGroupBox *FilterGroupBox;
    QGroupBox *DeviceGroupBox;
    QComboBox *DeviceComboBox;
    QToolButton *NumberSpeedButton;
    QGroupBox *DateGroupBox;
    QLabel *FromLabel;
    DatePicker *DateTimePicker1;
    QLabel *ToLabel;
    DatePicker *DateTimePicker2;
    QToolButton *FilterSpeedButton;
    QPushButton *FindButton;
    TestGrid *TestsDBGridEh;
    StatusPanels *InfoStatusBar;

    // ---- Window frame (Mainunit.cpp, MainFormSettings.cpp) ------------------
    void FormActivate();
    void FormResize();
    void CloseBtnClick();
    bool FormCloseQuery();
    void FormClose();
    void URLLabelMouseEnter();
    void URLLabelMouseLeave();
    void URLLabelClick();
    void LoadSettings();
    void SaveSettings();
    bool activationDone() const { return activated_; }
    static QUrl makerPage();

    // ---- Test list and filter (MainFormFilter.cpp) --------------------------
    void ApplyFilter();
    // The filter as the controls say now (also for the export).
    FilterState currentFilter() const;
    void FillDeviceList();
    void SelectDevice(const QString &deviceId);
    void DeviceComboBoxChange();
    void FilterClick();
    void DateChange();
    void FindButtonClick();
    void ADOMainQueryAfterScroll();
    void TestsDBGridEhSelectionChanged();
    void TestsDBGridEhGetCellParams(const TestRow &row, CellParams &params);

    // ---- Instrument-number dialog (MainFormFilter.cpp) ----------------------
    void NumberSpeedButtonClick();

    // ---- Loading from the instrument (MainFormLoad.cpp) ---------------------
    void LoadBitBtnClick();

    // ---- Printing (MainFormPrint.cpp) ---------------------------------------
    // The activation sequence asks LoadReportTemplate(templatePath) whether a template was loaded and
    // FormClose calls ClearReport when one was; unset, printing stays off.
    std::function<bool(const QString &templatePath)> LoadReportTemplate;
    std::function<void()> ClearReport;
    void PrintBitBtnClick();
    void TestsDBGridEhDblClick();
    void frxMainUserDataSetFirst();
    void frxMainUserDataSetNext();
    void frxMainUserDataSetPrior();
    void frxMainUserDataSetCheckEOF(bool &eof);
    // Shows the pages prepared for a print: the modal preview, unless a test
    // looks at them instead.
    std::function<void(Report &report, const PreparedReport &pages, QWidget *parent)> showPreview;

    // ---- Export and import (MainFormExchange.cpp) ---------------------------
    void ExportBitBtnClick();
    void ImportBitBtnClick();
    // The name the export proposes: today in the user's short date format.
    QString defaultExportFileName() const;
    // The two file dialogs, ready to show; each ask returns the chosen file
    // or an empty text when cancelled. Tests replace the asks.
    static std::unique_ptr<QFileDialog> makeExportSaveDialog(QWidget *parent, const QString &proposedName);
    static std::unique_ptr<QFileDialog> makeImportOpenDialog(QWidget *parent);
    std::function<QString(QWidget *parent, const QString &proposedName)> askExportFile = &askWithExportSaveDialog;
    std::function<QString(QWidget *parent)> askImportFile = &askWithImportOpenDialog;
    static QString askWithExportSaveDialog(QWidget *parent, const QString &proposedName);
    static QString askWithImportOpenDialog(QWidget *parent);

    // ---- Backups and restore (MainFormBackup.cpp) ---------------------------
    QGroupBox *BackupGroupBox;
    QPushButton *BackupBitBtn;
    QPushButton *RestoreBitBtn;
    void BackupBitBtnClick();
    void RestoreBitBtnClick();
    // The first start of a day copies the database; a copy that cannot be
    // made is told in the status bar and tried again at the next start.
    void MakeDailyCopy();
    // A copy into the backup folder, daily or before an operation that
    // removes or adds many tests; a failure never stops the operation.
    void MakeAutomaticCopy(backup::CopyKind kind);
    // Puts the copy in the place of the database and reopens the list; the
    // outcome is shown in a message box. True when the copy was restored.
    bool RestoreFrom(const QString &copy);
    // The start-up error box for a database that could not be opened
    // offers a restore; false when the error was not of that kind.
    bool OfferRestore(const QString &openError);
    backup::BackupPlace backupPlace() const;
    // Asks: the file for an on-demand copy, and the copy to restore (the
    // restore dialog). Tests replace the asks.
    std::function<QString(QWidget *parent, const QString &proposedPath)> askBackupFile = &askWithBackupSaveDialog;
    std::function<QString(TMainForm *form)> chooseRestoreCopy = &chooseWithRestoreForm;
    static QString askWithBackupSaveDialog(QWidget *parent, const QString &proposedPath);
    static QString chooseWithRestoreForm(TMainForm *form);

    // ---- The store (MainFormStore.cpp) -------------------------------------
    QToolButton *StoreSpeedButton;
    void StoreSpeedButtonClick();
    // Opens the session's store if it is not open, asking for a password
    // the server wants; at start, when the list could not be opened for the
    // want of one. Throws DatabaseError.
    void OpenStore();
    // Moves the session to the store and lists it with the filter as it
    // stands; false, with the message shown, when the store cannot be opened
    // (the present one stays).
    bool SwitchStore(const StoreLocation &store);
    // Another workplace stored or deleted tests: the list is read afresh as
    // soon as the window is idle.
    void StoreChangedElsewhere();
    // No dialog or menu open (the print preview is one), no download running.
    bool isIdle() const;
    // The store's name in the status bar; the backup buttons only for a file.
    void ShowStore();

    // ---- Statistics (MainFormStatistics.cpp) --------------------------------
    QPushButton *StatisticsBitBtn = nullptr;
    void StatisticsBitBtnClick();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void connectHandlers();
    void activateOnce();
    void setUpPrinting();  // MainFormPrint.cpp
    void setUpBackups();   // MainFormBackup.cpp
    QDateTime now() const;

    void setUpStatistics(); // MainFormStatistics.cpp
    void setUpStore();      // MainFormStore.cpp
    // Fills the instrument list afresh, keeping the entry shown.
    void RefillDeviceList();           // MainFormFilter.cpp
    // Shows the instrument in the list, adding it when it is not there.
    void ShowDevice(const QString &deviceId);
    // Binds a control's signal to a handler that runs guarded.
    template <class Sender, class Signal>
    void bind(Sender *sender, Signal signal, void (TMainForm::*handler)());

    workplace::Session &session_;
    MainFormOptions options_;
    bool activated_ = false;
    bool shownBefore_ = false;
    QList<qint64> printBookmarks_;  // the selection being printed
    QTimer *storeChangedTimer_ = nullptr;
};

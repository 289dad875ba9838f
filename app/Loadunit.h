#pragma once

#include "database/TestRow.h"
#include "database/TestStore.h"
#include "serial/ComPort.h"

#include <QDialog>
#include <QList>
#include <memory>

class Ostrel;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class TMainForm;
namespace workplace {
struct DownloadOutcome;
}

// The load window: downloads the newest tests of an instrument and stores
// the ones the database does not hold yet. Shown modally by the main window,
// which reads the counters after an accepted showing.
class TLoadForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoadForm(QWidget *parent = nullptr);
    ~TLoadForm() override;

    // ---- Controls -----------------------------------------------------------
    QLabel *IDLabel;
    QLabel *IDStaticText;
    QLabel *RecordsCountLabel;
    QLabel *RecordsCountStaticText;
    QLabel *ComPortLabel;
    QComboBox *ComPortComboBox;
    QLabel *LoadingCountLabel;
    QLineEdit *LoadingCountEdit;
    QProgressBar *LoadProgressBar;
    QPushButton *LoadBitBtn;
    serial::ComPort LoadingComPort;

    // ---- Fields -------------------------------------------------------------
    std::unique_ptr<Ostrel> Instrument;
    bool Busy = false;
    qint32 AvailableCount = 0;
    qint32 LoadedCount = 0;
    qint32 NewCount = 0;
    QString LoadedDeviceID;

    // ---- Handlers -----------------------------------------------------------
    void FormActivate();
    void FormClose();
    void ComPortComboBoxChange();
    void LoadingCountEditChange();
    void LoadBitBtnClick();

    // Stores the downloaded tests the database does not hold yet, showing
    // the progress. Throws DatabaseError; rows committed before it stay.
    teststore::Counts StoreRecords(const QList<TestRow> &tests);

    // The port list of the machine and of running simulators.
    static void ListComPorts(QStringList &ports);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TMainForm *mainForm() const;
    // The port list (LoadFormPorts.cpp): the ports and what they are, kept
    // up to date while the window is shown; `choice` stays chosen when it is
    // still there. Unless `always`, an unchanged list is left alone.
    void setUpPortList();
    void fillPortList(const QString &choice, bool always);
    // The transfer log of each download and the link to it (LoadFormLog.cpp).
    void setUpTransferLog();
    static void openTransferLogFolder();
    void saveNewestTransferLog();
    // Tells the operator how a download that was not stored ended.
    void report(const workplace::DownloadOutcome &outcome);
    void setDownloadControls(bool busy);

    bool closeRequested_ = false;
    QTimer *portRefresh_ = nullptr;

public:
    QToolButton *TransferLogButton = nullptr;
};

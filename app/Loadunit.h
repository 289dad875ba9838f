#pragma once

#include "app/SettingsFactory.h"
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
namespace workplace {
struct DownloadOutcome;
class Session;
}

// The load window: downloads the newest tests of an instrument and stores
// the ones the session's database does not hold yet, appending them to its
// list. Shown modally by the main window, which reads the counters after an
// accepted showing.
class TLoadForm : public QDialog {
    Q_OBJECT
public:
    TLoadForm(workplace::Session &session, SettingsFactory settings, QWidget *parent = nullptr);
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

signals:
    // Something the operator should read in the main window's status bar.
    void notice(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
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

    workplace::Session &session_;
    SettingsFactory settings_;
    bool closeRequested_ = false;
    QTimer *portRefresh_ = nullptr;

public:
    QToolButton *TransferLogButton = nullptr;
};

#pragma once

#include "instrument/OstrelRecord.h"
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
class TMainForm;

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

    // Stores the tests of the list the database does not hold yet and
    // empties it. Throws DatabaseError; rows stored before the error stay.
    void StoreRecords(QList<OstrelRecord> &records);

    // The port list of the machine and of running simulators.
    static void ListComPorts(QStringList &ports);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TMainForm *mainForm() const;
    // One download from Connect to Disconnect; true when it was stored.
    bool download(int countToRead);
    void setDownloadControls(bool busy);

    bool closeRequested_ = false;
};

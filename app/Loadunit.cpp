/*
 * Implements the download window: a fixed-size dialog that reads test records from the instrument
 * over the chosen serial port and stores them in the session's database. Showing the window runs
 * FormActivate, which loads the port and count from settings and starts the port-list refresh.
 * done() runs FormClose, which stops the refresh, closes the port and saves both settings back.
 * LoadBitBtnClick runs the whole download before returning: WindowObserver feeds progress into the
 * controls and WindowSink hands the rows to StoreRecords. While Busy, the same button stops the
 * transfer, and closing is deferred until the download ends.
 */
#include "app/Loadunit.h"

#include "app/Guarded.h"
#include "app/FontFit.h"
#include "app/IcoImageList.h"
#include "database/DatabaseError.h"
#include "database/TestStore.h"
#include "grid/DesignFont.h"
#include "instrument/Ostrel.h"
#include "locations/Locations.h"
#include "messages/Messages.h"
#include "serial/LoggingPort.h"
#include "serial/PortList.h"
#include "serial/TransferLog.h"
#include "workplace/DatabaseWording.h"
#include "workplace/Download.h"
#include "workplace/DownloadLog.h"
#include "workplace/DownloadWording.h"
#include "workplace/Session.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QTimer>

namespace {

// This is the upper bound for the count field, and also the request used when the field is empty
// or unreadable.
constexpr int MaxLoadingCount = 3000;
// The shortest gap between direct repaints while storing.
constexpr int PaintIntervalMs = 50;
// The caption of the warning and question boxes this window raises.
const QString LinkCaption = QStringLiteral("Ostrel!");

// A sunken, centred label that serves as a read-only value panel for the number and the counts.
QLabel *staticText(const QString &text, QWidget *parent)
{
    auto *widget = new QLabel(text, parent);
    widget->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    widget->setAlignment(Qt::AlignCenter);
    return widget;
}

int rightOf(const QWidget *widget)
{
    return widget->x() + widget->width();
}

// Two rows of label and field on the left (instrument number, count loaded),
// two on the right (port, count to load), the bar and the button below, as
// designed; each control as large as its content needs in the window's font,
// at least its design size, the right-hand pair moved along when the
// left-hand one grows.
void arrangeForFont(TLoadForm &form)
{
    // The combo box's height is shared by the count edit, so the two right-hand fields line up.
    const int fieldHeight = fontfit::fieldHeight(form.ComPortComboBox, 21);
    const int staticHeight = std::max(17, form.IDStaticText->sizeHint().height());
    const int labelHeight = std::max(13, form.IDLabel->sizeHint().height());
    // The second row's top leaves 2 above and 3 below a field; with the design height 21 that
    // gives 26.
    const int secondRow = std::max(26, 2 + fieldHeight + 3);

    const int labelWidth = std::max({60, form.IDLabel->sizeHint().width(), form.RecordsCountLabel->sizeHint().width()});
    form.IDLabel->setGeometry(5, 8, labelWidth, labelHeight);
    form.RecordsCountLabel->setGeometry(5, secondRow + 5, labelWidth, labelHeight);
    // The value panels start 4 pixels right of the wider label, at 82 at least.
    const int staticLeft = std::max(82, rightOf(form.IDLabel) + 4);
    const int staticWidth = std::max({60, fontfit::fieldWidth(form.IDStaticText, QStringLiteral("99999-A391")),
                                      fontfit::fieldWidth(form.RecordsCountStaticText, QStringLiteral("3000"))});
    form.IDStaticText->setGeometry(staticLeft, 4, staticWidth, staticHeight);
    form.RecordsCountStaticText->setGeometry(staticLeft, secondRow + 2, staticWidth, staticHeight);

    // The right-hand column moves by however far the value panels now end past 142, their designed
    // right edge (82 plus 60). For example, panels ending at 150 shift it by 8.
    const int shift = std::max(0, rightOf(form.IDStaticText) - 142);
    form.ComPortLabel->setGeometry(177 + shift, 8, std::max(28, form.ComPortLabel->sizeHint().width()), labelHeight);
    form.LoadingCountLabel->setGeometry(175 + shift, secondRow + 5,
                                        std::max(30, form.LoadingCountLabel->sizeHint().width()), labelHeight);
    // The fields start 4 pixels past the wider of the two right-hand labels, at 218 plus the shift
    // at least.
    const int fieldLeft = std::max({218 + shift, rightOf(form.ComPortLabel) + 4, rightOf(form.LoadingCountLabel) + 4});
    const int fieldWidth = std::max({63, fontfit::fieldWidth(form.ComPortComboBox, QStringLiteral("ttyUSB10")),
                                     fontfit::fieldWidth(form.LoadingCountEdit, QStringLiteral("3000"))});
    form.ComPortComboBox->setGeometry(fieldLeft, 2, fieldWidth, fieldHeight);
    form.LoadingCountEdit->setGeometry(fieldLeft, secondRow, fieldWidth, fieldHeight);

    // The window width is the largest of the design 289, the combo's right edge plus 8, and what
    // the title needs.
    const int width = std::max({289, rightOf(form.ComPortComboBox) + 8, fontfit::captionWidth(&form)});
    const int barTop = std::max(53, secondRow + fieldHeight + 6);
    form.LoadProgressBar->setGeometry(3, barTop, width - 11, 17);
    const QSize button(std::max(97, form.LoadBitBtn->sizeHint().width()), std::max(30, form.LoadBitBtn->sizeHint().height()));
    // The button is centred and then nudged 4 pixels to the right; with widths 289 and 97 it sits
    // at 100.
    form.LoadBitBtn->setGeometry((width - button.width()) / 2 + 4, barTop + 22, button.width(), button.height());
    form.setFixedSize(width, std::max(113, form.LoadBitBtn->y() + button.height() + 8));
}

// Leading and trailing spaces are ignored; empty or non-numeric text gives the fallback.
int decimalOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

void warn(QWidget *parent, const QString &text, messages::Icon icon = messages::Icon::Warning)
{
    messages::show(parent, {text, LinkCaption, icon, messages::Buttons::Ok});
}

// The load window as the download routine sees it.
class WindowObserver final : public workplace::DownloadObserver {
public:
    WindowObserver(TLoadForm &form, int requested) : form_(form), requested_(requested) {}

    void identified(const QString &deviceId) override
    {
        form_.LoadedDeviceID = deviceId;
        form_.IDStaticText->setText(deviceId);
    }
    void counted(quint32 available, quint32 toRead) override
    {
        form_.LoadBitBtn->setEnabled(true);
        // A count beyond qint32's range is capped at its maximum, so the signed field never turns
        // negative.
        form_.AvailableCount = qint32(qMin<quint32>(available, quint32(std::numeric_limits<qint32>::max())));
        // When the instrument holds fewer records than requested, the field shows what it holds.
        // For example, a request of 3000 with 120 available shows 120.
        if (form_.AvailableCount < requested_)
            form_.LoadingCountEdit->setText(QString::number(form_.AvailableCount));
        // A bar whose maximum is 0 would turn into a busy indicator.
        form_.LoadProgressBar->setRange(0, qMax(int(toRead), 1));
        form_.LoadProgressBar->setValue(0);
    }
    void reading(quint32 k) override
    {
        form_.RecordsCountStaticText->setText(QString::number(k));
        // k is the number of records read so far; it steps the bar that counted() set up.
        form_.LoadProgressBar->setValue(int(k));
    }
    bool keepIncomplete(const workplace::DownloadOutcome &) override
    {
        // Only an explicit Yes keeps the partly read results.
        return messages::show(&form_, {QStringLiteral("Загружены не все данные!\rДобавить загруженные результаты?"),
                                       LinkCaption, messages::Icon::Question, messages::Buttons::YesNo})
            == messages::Answer::Yes;
    }

private:
    TLoadForm &form_;
    int requested_;
};

class WindowSink final : public workplace::TestSink {
public:
    explicit WindowSink(TLoadForm &form) : form_(form) {}
    // The device id passed in is ignored; StoreRecords takes the number from the ID panel that
    // identified() filled.
    teststore::Counts take(const QString &, const QList<TestRow> &tests) override { return form_.StoreRecords(tests); }

private:
    TLoadForm &form_;
};

} // namespace

TLoadForm::TLoadForm(workplace::Session &session, SettingsFactory settings, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      IDLabel(new QLabel(QStringLiteral("Зав. номер:"), this)),
      IDStaticText(staticText(QStringLiteral("---"), this)),
      RecordsCountLabel(new QLabel(QStringLiteral("Загружено:"), this)),
      RecordsCountStaticText(staticText(QStringLiteral("0"), this)),
      ComPortLabel(new QLabel(QStringLiteral("Порт:"), this)),
      ComPortComboBox(new QComboBox(this)),
      LoadingCountLabel(new QLabel(QStringLiteral("Загр.:"), this)),
      LoadingCountEdit(new QLineEdit(QStringLiteral("3000"), this)),
      LoadProgressBar(new QProgressBar(this)),
      LoadBitBtn(new QPushButton(icoImage(0), QStringLiteral("Загрузить"), this)),
      session_(session),
      settings_(std::move(settings))
{
    setFont(designFont());
    setWindowTitle(QStringLiteral("Загрузка данных"));
    // The default port until FormActivate reads the saved one.
    LoadingComPort.setPortName(QStringLiteral("COM1"));

    ComPortComboBox->setEditable(false);
    LoadingCountEdit->setMaxLength(4);
    // The validator lets through up to four digits only; values above 3000 are cut back in
    // LoadingCountEditChange.
    LoadingCountEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), LoadingCountEdit));
    LoadProgressBar->setTextVisible(false);
    LoadProgressBar->setRange(0, 100);
    LoadProgressBar->setValue(0);
    LoadBitBtn->setIconSize({16, 16});
    fontfit::keepArranged(this, [this] { arrangeForFont(*this); });
    LoadBitBtn->setAutoDefault(false);

    // The read-only panels take Tab focus so that they can sit in the tab chain set below.
    IDStaticText->setFocusPolicy(Qt::TabFocus);
    RecordsCountStaticText->setFocusPolicy(Qt::TabFocus);
    setTabOrder(IDStaticText, RecordsCountStaticText);
    setTabOrder(RecordsCountStaticText, LoadBitBtn);
    setTabOrder(LoadBitBtn, ComPortComboBox);
    setTabOrder(ComPortComboBox, LoadingCountEdit);
    setTabOrder(LoadingCountEdit, LoadProgressBar);

    // Wraps a member handler so that any exception it throws goes to the standard error box
    // instead of leaving the slot.
    const auto guarded = [this](void (TLoadForm::*handler)()) {
        return [this, handler] { runGuarded(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(ComPortComboBox, &QComboBox::currentTextChanged, this, guarded(&TLoadForm::ComPortComboBoxChange));
    connect(LoadingCountEdit, &QLineEdit::textChanged, this, guarded(&TLoadForm::LoadingCountEditChange));
    connect(LoadBitBtn, &QPushButton::clicked, this, guarded(&TLoadForm::LoadBitBtnClick));
    setUpPortList();
    setUpTransferLog();
}

TLoadForm::~TLoadForm() = default;

void TLoadForm::ListComPorts(QStringList &ports)
{
    serial::ListComPorts(ports);
}

void TLoadForm::showEvent(QShowEvent *event)
{
    // The window is centred on its owner's frame before it is shown.
    if (const QWidget *owner = parentWidget()) {
        QRect placed = frameGeometry();
        placed.moveCenter(owner->frameGeometry().center());
        move(placed.topLeft());
    }
    QDialog::showEvent(event);
    // An error while preparing the window is shown in the error box, and the window still opens.
    runGuarded(this, [this] { FormActivate(); });
}

void TLoadForm::FormActivate()
{
    setWindowTitle(QStringLiteral("Загрузка данных Ostrel"));
    Busy = false;
    closeRequested_ = false;
    QString portName = QStringLiteral("COM1");
    // When settings_ gives null, the port stays COM1 and the field keeps its current text.
    if (const auto settings = settings_()) {
        portName = settings->value(QStringLiteral("COM")).toString();
        LoadingCountEdit->setText(settings->value(QStringLiteral("LoadingCount")).toString());
    }
    // A saved count that is missing, zero, negative or not a number becomes 3000.
    if (decimalOr(LoadingCountEdit->text(), -1) <= 0)
        LoadingCountEdit->setText(QStringLiteral("3000"));

    // always=true rebuilds the list. It selects the saved port, or the first listed port when the
    // saved one is gone.
    fillPortList(portName, true);
    ComPortComboBox->setEnabled(true);
    // The refresh runs only while the window is open; FormClose stops it.
    portRefresh_->start();
    RecordsCountStaticText->setText(QStringLiteral("0"));
    IDStaticText->setText(QStringLiteral("---"));
}

void TLoadForm::ComPortComboBoxChange()
{
    // The port object follows the selection, and FormClose saves the port object's name, not the
    // box's text.
    LoadingComPort.setPortName(ComPortComboBox->currentText());
    ComPortComboBox->setToolTip(ComPortComboBox->currentText());
}

void TLoadForm::LoadingCountEditChange()
{
    // The fallback lies above the limit, so an emptied field is refilled with 3000 as well. For
    // example, 9999 becomes 3000, and empty text gives 3001, which also becomes 3000.
    if (decimalOr(LoadingCountEdit->text(), MaxLoadingCount + 1) > MaxLoadingCount)
        LoadingCountEdit->setText(QString::number(MaxLoadingCount));
}

void TLoadForm::FormClose()
{
    portRefresh_->stop();
    LoadingComPort.Close();
    if (const auto settings = settings_()) {
        settings->setValue(QStringLiteral("COM"), LoadingComPort.portName());
        settings->setValue(QStringLiteral("LoadingCount"), LoadingCountEdit->text());
    }
}

void TLoadForm::done(int result)
{
    // Accept, reject and closing the window all end here. The call is guarded, so a failure while
    // saving the settings still lets the window close.
    runGuarded(this, [this] { FormClose(); });
    QDialog::done(result);
}

void TLoadForm::closeEvent(QCloseEvent *event)
{
    // Closing never interrupts a download: it only decides how the window
    // ends once the download is over.
    if (Busy) {
        // The request is remembered, so LoadBitBtnClick rejects the window once a download that
        // stored nothing has ended.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TLoadForm::keyPressEvent(QKeyEvent *event)
{
    // Esc is consumed instead of rejecting the dialog. It clicks the load/stop button only while
    // that button is enabled.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (LoadBitBtn->isEnabled())
            LoadBitBtn->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TLoadForm::setDownloadControls(bool busy)
{
    Busy = busy;
    // While busy, the button stays disabled until counted() enables it again as the stop button.
    LoadBitBtn->setEnabled(!busy);
    LoadBitBtn->setText(busy ? QStringLiteral("Остановить") : QStringLiteral("Загрузить"));
    ComPortComboBox->setEnabled(!busy);
    LoadingCountEdit->setEnabled(!busy);
}

void TLoadForm::LoadBitBtnClick()
{
    if (Busy) {
        // Clearing Running is the stop request; the download still running in the earlier call
        // finishes the rest of the work.
        if (Instrument)
            Instrument->Running = false;
        return;
    }
    // An empty, zero or unreadable count requests the maximum.
    int requested = decimalOr(LoadingCountEdit->text(), -1);
    if (requested < 1)
        requested = MaxLoadingCount;

    // Reading an instrument for a database that cannot take the tests would
    // make the operator wait for nothing.
    try {
        // The database is checked before the port is opened, so a database that cannot take the
        // tests is reported before the instrument is contacted.
        teststore::checkWritable(session_.database());
    } catch (const DatabaseError &error) {
        messages::showStandardError(this, workplace::message(error));
        return;
    }

    closeRequested_ = false;
    setDownloadControls(true);
    IDStaticText->setText(QStringLiteral("---"));
    RecordsCountStaticText->setText(QStringLiteral("0"));

    // Instrument exists only while a download is running, so a stop click when nothing is running
    // changes nothing.
    Instrument = std::make_unique<Ostrel>();
    WindowObserver observer(*this, requested);
    WindowSink sink(*this);
    // Each download gets a transfer log in the log folder, and the download talks to the
    // instrument through the logging wrapper around LoadingComPort.
    serial::TransferLog log(locations::transferLogFolder());
    serial::LoggingPort port(LoadingComPort, log);
    // The observer and the sink update the controls and store the rows before this call returns.
    const workplace::DownloadOutcome outcome =
        workplace::download(*Instrument, port, quint32(requested), sink, observer);
    Instrument.reset();
    workplace::noteOutcome(log, outcome);
    // The log is for support; the download never waits on it.
    if (!log.isWriting())
        emit notice(log.problem());
    report(outcome);

    LoadProgressBar->setValue(0);
    setDownloadControls(false);
    // The field shows the request again, undoing any lowering to the available count made during
    // the download.
    LoadingCountEdit->setText(QString::number(requested));
    // Only a stored download closes the window with accept. Otherwise the window stays open,
    // unless a close was requested during the download.
    if (outcome.kind == workplace::DownloadOutcome::Kind::Stored)
        accept();
    else if (closeRequested_)
        reject();
}

void TLoadForm::report(const workplace::DownloadOutcome &outcome)
{
    using Kind = workplace::DownloadOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Stored:
    case Kind::NotAllRead: // the operator chose not to keep them
        return;
    case Kind::DatabaseUnavailable:
        // The rows stored so far stay; the operator can try again.
        messages::showStandardError(this, workplace::message(outcome));
        return;
    default:
        // Any other outcome is a warning, shown with the error icon when the failure came while
        // reading records.
        warn(this, workplace::message(outcome),
             outcome.step == workplace::DownloadStep::Records ? messages::Icon::Error : messages::Icon::Warning);
    }
}

teststore::Counts TLoadForm::StoreRecords(const QList<TestRow> &tests)
{
    RecordsCountLabel->setText(QStringLiteral("Добавление:"));
    // Painted at once, because input and ordinary painting wait until storing ends.
    RecordsCountLabel->repaint();
    const int total = int(tests.size());
    // The range is at least 1, so an empty list does not turn the bar into a busy indicator.
    LoadProgressBar->setRange(0, qMax(total, 1));
    LoadProgressBar->setValue(0);
    LoadedCount = qint32(total);
    NewCount = 0;

    // This guard puts the label and the bar back however store() ends, thrown errors included.
    struct Restoring {
        TLoadForm &form;
        ~Restoring()
        {
            form.RecordsCountLabel->setText(QStringLiteral("Загружено:"));
            form.LoadProgressBar->setValue(0);
        }
    } restoring{*this};
    // Input waits until storing ends; the count and the bar are painted
    // directly, often enough to look alive, seldom enough to cost nothing.
    QElapsedTimer sincePaint;
    sincePaint.start();
    const teststore::Counts counts = teststore::store(
        session_.database(), IDStaticText->text(), tests,
        [&](const teststore::Counts &soFar) {
            NewCount = soFar.added;
            RecordsCountStaticText->setText(QString::number(soFar.loaded));
            LoadProgressBar->setValue(soFar.loaded);
            // Repaints happen at most every 50 ms, plus once on the last row so the final count is
            // always painted. For example, rows arriving over 2 s are painted about 40 times.
            if (sincePaint.elapsed() >= PaintIntervalMs || soFar.loaded == total) {
                RecordsCountStaticText->repaint();
                LoadProgressBar->repaint();
                sincePaint.restart();
            }
        },
        &session_.list());
    // NewCount ends up as the result's own count, not the last progress value.
    NewCount = counts.added;
    return counts;
}

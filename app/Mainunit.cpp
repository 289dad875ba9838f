/*
 * Builds the main window over a session, wires the controls to their handlers and runs a one-time
 * preparation when the window is first activated or shown. Most handlers are bound through bind,
 * which runs each one inside runGuarded. Preparation loads the settings and the report template,
 * sets a seven-day date filter and opens the list, then schedules the daily copy. Closing asks for
 * confirmation, saves the settings and closes the list. The event filter drives the link label,
 * moves the bottom controls when the panel resizes, and turns typing into the instrument list into
 * a popup search.
 */
#include "app/Mainunit.h"

#include "app/DatePicker.h"
#include "app/Guarded.h"
#include "app/PasswordDialog.h"
#include "app/StatusPanels.h"
#include "database/DatabaseError.h"
#include "database/ListQuery.h"
#include "grid/TestGrid.h"
#include "messages/Messages.h"
#include "workplace/DatabaseWording.h"
#include "workplace/Session.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

std::unique_ptr<QSettings> MainFormOptions::defaultSettings()
{
    // The organisation and application names choose where QSettings keeps its data on the
    // platform.
    return std::make_unique<QSettings>(QStringLiteral("korvel"), QStringLiteral("Promilog"));
}

TMainForm::TMainForm(workplace::Session &session, MainFormOptions options, QWidget *parent)
    : QWidget(parent), session_(session), options_(std::move(options))
{
    buildLayout();
    setWindowTitle(QString::fromUtf8(messages::ApplicationTitle) + QStringLiteral(" 1.05"));
    IsLoading = false;
    TestsDBGridEh->setQuery(&session_.list());
    TestsDBGridEh->setCellParamsCallback(
        [this](const TestRow &row, CellParams &params) { TestsDBGridEhGetCellParams(row, params); });
    connectHandlers();

    // Centres the window on the primary screen's available area; without a screen it stays where
    // buildLayout put it.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect placed = geometry();
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
}

TMainForm::~TMainForm()
{
    // The session outlives the window; the grid lets go of its list.
    TestsDBGridEh->setQuery(nullptr);
    // An empty callback stops the database from calling back into a destroyed window and its
    // timer.
    session_.database().setChangedElsewhere({});
}

namespace {

// Underlined red under the pointer, plain blue otherwise.
void setLinkLook(QLabel *label, bool hovered)
{
    QFont font = label->font();
    font.setUnderline(hovered);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, hovered ? Qt::red : Qt::blue);
    label->setPalette(palette);
}

} // namespace

template <class Sender, class Signal>
void TMainForm::bind(Sender *sender, Signal signal, void (TMainForm::*handler)())
{
    // The member handler is called through the pointer inside runGuarded, which reports whether
    // the call completed (activateOnce relies on that).
    connect(sender, signal, this, [this, handler] { runGuarded(this, [this, handler] { (this->*handler)(); }); });
}

void TMainForm::connectHandlers()
{
    // Window frame.
    bind(CloseBitBtn, &QPushButton::clicked, &TMainForm::CloseBtnClick);

    // Test list and filter.
    bind(DeviceComboBox, &QComboBox::activated, &TMainForm::DeviceComboBoxChange);
    bind(FilterSpeedButton, &QToolButton::clicked, &TMainForm::FilterClick);
    bind(DateTimePicker1, &DatePicker::calendarClosed, &TMainForm::DateChange);
    bind(DateTimePicker2, &DatePicker::calendarClosed, &TMainForm::DateChange);
    bind(FindButton, &QPushButton::clicked, &TMainForm::FindButtonClick);
    // Connected directly rather than through bind, so this handler does not run inside runGuarded.
    connect(&session_.list(), &ListQuery::afterScroll, this, &TMainForm::ADOMainQueryAfterScroll);
    connect(TestsDBGridEh, &TestGrid::rowSelectionChanged, this, &TMainForm::TestsDBGridEhSelectionChanged);
    connect(TestsDBGridEh, &TestGrid::databaseFailed, this, [](QWidget *over, const DatabaseError &error) {
        messages::showStandardError(over, workplace::message(error));
    });

    // Instrument-number dialog.
    bind(NumberSpeedButton, &QToolButton::clicked, &TMainForm::NumberSpeedButtonClick);

    // Loading from the instrument.
    bind(LoadBitBtn, &QPushButton::clicked, &TMainForm::LoadBitBtnClick);

    // Printing.
    setUpPrinting();
    bind(PrintBitBtn, &QPushButton::clicked, &TMainForm::PrintBitBtnClick);
    bind(TestsDBGridEh, &QAbstractItemView::doubleClicked, &TMainForm::TestsDBGridEhDblClick);

    // Export and import.
    bind(ExportBitBtn, &QPushButton::clicked, &TMainForm::ExportBitBtnClick);
    bind(ImportBitBtn, &QPushButton::clicked, &TMainForm::ImportBitBtnClick);

    // Backups and restore.
    setUpBackups();

    // Statistics.
    setUpStatistics();

    // The store.
    setUpStore();
}

std::unique_ptr<QSettings> TMainForm::openSettings() const
{
    std::unique_ptr<QSettings> settings = options_.settings ? options_.settings() : nullptr;
    // A settings object reporting an error counts as unavailable, so callers get either null or a
    // usable object.
    if (settings && settings->status() != QSettings::NoError)
        return nullptr;
    return settings;
}

bool TMainForm::event(QEvent *event)
{
    // Every activation lands here; activateOnce acts only on the first.
    if (event->type() == QEvent::WindowActivate)
        activateOnce();
    return QWidget::event(event);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Where no window manager hands out the focus (a bare X server), the
    // window is never activated; the first showing stands in for it.
    if (!shownBefore_) {
        shownBefore_ = true;
        // Deferred to the event loop so the show completes first; if activation already happened,
        // activateOnce returns at once.
        QTimer::singleShot(0, this, &TMainForm::activateOnce);
    }
}

void TMainForm::activateOnce()
{
    // Returning from a modal window or a message box activates the window
    // again; preparing it a second time would move it back to its stored place
    // and reset the operator's filter.
    if (activated_)
        return;
    activated_ = true;
    // prepared is false when runGuarded reports that the preparation did not finish, and then no
    // daily copy is scheduled.
    const bool prepared = runGuarded(this, [this] {
        try {
            FormActivate();
        } catch (const DatabaseError &error) {
            // A database error that the restore offer does not take up is rethrown to runGuarded.
            if (!OfferRestore(workplace::message(error)))
                throw;
        }
    });
    // Once the window has been drawn with its list.
    if (prepared)
        QTimer::singleShot(0, this, &TMainForm::MakeDailyCopy);
}

void TMainForm::FormActivate()
{
    LoadSettings();
    // With no loader set, ReportLoaded stays false and the print button stays disabled.
    ReportLoaded = LoadReportTemplate && LoadReportTemplate(options_.templatePath);
    PrintBitBtn->setEnabled(ReportLoaded);
    const QDate today = options_.today();
    DateTimePicker2->setDate(today);
    // Today minus six days, so the range spans seven days counting both ends.
    DateTimePicker1->setDate(today.addDays(-6));
    FilterSpeedButton->setChecked(true);
    try {
        // Only a server wanting a password is caught here; any other database error goes on to
        // runGuarded.
        FilterClick();
    } catch (const DatabaseError &error) {
        if (!serverWantsPassword(error))
            throw;
        // The list opens below once the password is taken.
        OpenStore();
    }
    FillDeviceList();
    DeviceComboBox->setCurrentIndex(0);
    // The list opens here only when the steps above left it closed.
    if (!session_.list().isOpen())
        session_.list().open();
    if (!options_.startupNotice.isEmpty())
        InfoStatusBar->showNotice(options_.startupNotice);
}

void TMainForm::FormResize()
{
    // Keeps the close button 25 pixels and the link label 100 pixels above the panel's bottom edge
    // as the panel resizes.
    CloseBitBtn->move(CloseBitBtn->x(), RightPanel->height() - CloseBitBtn->height() - 25);
    URLLabel->move(URLLabel->x(), RightPanel->height() - URLLabel->height() - 100);
}

void TMainForm::CloseBtnClick()
{
    close();
}

bool TMainForm::FormCloseQuery()
{
    return messages::show(this, {QStringLiteral("Выйти из программы?"), QStringLiteral("Выход"),
                                 messages::Icon::Question, messages::Buttons::YesNo})
           == messages::Answer::Yes;
}

void TMainForm::FormClose()
{
    SaveSettings();
    session_.list().close();
    if (ReportLoaded && ClearReport)
        ClearReport();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A refused confirmation ignores the event, so the window stays open and nothing is saved.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The close is accepted even when saving or closing the list fails inside runGuarded.
    runGuarded(this, [this] { FormClose(); });
    event->accept();
}

QUrl TMainForm::makerPage()
{
    return locations::guideUrl();
}

void TMainForm::URLLabelMouseEnter()
{
    setLinkLook(URLLabel, true);
}

void TMainForm::URLLabelMouseLeave()
{
    setLinkLook(URLLabel, false);
}

void TMainForm::URLLabelClick()
{
    // A page that cannot be opened is not worth a message.
    QDesktopServices::openUrl(makerPage());
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == URLLabel) {
        switch (event->type()) {
        case QEvent::Enter: URLLabelMouseEnter(); break;
        case QEvent::Leave: URLLabelMouseLeave(); break;
        case QEvent::MouseButtonRelease: URLLabelClick(); break;
        default: break;
        }
    } else if (watched == RightPanel && event->type() == QEvent::Resize) {
        FormResize();
    } else if (watched == DeviceComboBox && event->type() == QEvent::KeyPress) {
        // Typing into the closed instrument list opens it and searches there,
        // so the filter changes only when the operator picks an entry.
        auto *key = static_cast<QKeyEvent *>(event);
        // Only printable text without Ctrl or Alt counts as typing, so shortcuts and navigation
        // keys still reach the combo box as usual.
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint()
                           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typed && !DeviceComboBox->view()->isVisible()) {
            DeviceComboBox->showPopup();
            // The same key goes to the popup's view so its keyboard search starts with the first
            // character; returning true stops the closed box from changing its entry itself.
            QCoreApplication::sendEvent(DeviceComboBox->view(), key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

/*
 * Builds the store dialog from a StoreChoice and checks what was typed when OK is pressed. The two
 * radio buttons decide which of the file and server fields can be edited. Browse asks for a file
 * through the replaceable `askFile`. `accept` turns the chosen text into a StoreLocation and
 * closes the dialog only when that works. After that, `choice()` gives what the settings keep and
 * `location()` gives what to connect to. `location()` dereferences `location_`, so it may be
 * called only after an accepted dialog.
 */
#include "app/StoreDialog.h"

#include "app/FontFit.h"
#include "database/DatabaseError.h"
#include "grid/DesignFont.h"
#include "messages/Messages.h"
#include "workplace/DatabaseWording.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Wide enough for a server address with a user, a host and a database name.
const QString TypicalUri = QStringLiteral("postgresql://operator@db.example.org/promilog");

} // namespace

StoreDialog::StoreDialog(const StoreChoice &choice, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setFont(designFont());
    setWindowTitle(QStringLiteral("Где хранить тесты"));

    FileRadioButton = new QRadioButton(QStringLiteral("Файл"), this);
    // The edit shows the path with native separators; `choice()` converts it back to '/' form.
    FileEdit = new QLineEdit(QDir::toNativeSeparators(choice.file), this);
    BrowseButton = new QToolButton(this);
    BrowseButton->setText(QStringLiteral("…"));
    BrowseButton->setToolTip(QStringLiteral("Выбрать файл базы данных"));
    ServerRadioButton = new QRadioButton(QStringLiteral("Сервер"), this);
    ServerEdit = new QLineEdit(choice.uri, this);
    ServerEdit->setPlaceholderText(QStringLiteral("postgresql://пользователь@сервер/база"));
    PasswordLabel = new QLabel(QStringLiteral("Пароль в настройках не хранится: его берут из ~/.pgpass или "
                                              "PGPASSWORD, иначе программа спросит его при подключении."),
                               this);
    PasswordLabel->setWordWrap(true);
    OkButton = new QPushButton(QStringLiteral("ОК"), this);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    OkButton->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(FileRadioButton, 0, 0);
    grid->addWidget(FileEdit, 0, 1);
    grid->addWidget(BrowseButton, 0, 2);
    grid->addWidget(ServerRadioButton, 1, 0);
    grid->addWidget(ServerEdit, 1, 1, 1, 2);
    grid->addWidget(PasswordLabel, 2, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    (choice.server ? ServerRadioButton : FileRadioButton)->setChecked(true);
    // Called once before the signal is connected, so the fields start enabled to match the stored
    // kind.
    kindChanged();
    // Only one button's `toggled` is connected: radio buttons with the same parent exclude each
    // other, so switching either way toggles this one.
    connect(FileRadioButton, &QRadioButton::toggled, this, &StoreDialog::kindChanged);
    connect(BrowseButton, &QToolButton::clicked, this, &StoreDialog::browse);
    connect(OkButton, &QPushButton::clicked, this, &StoreDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &StoreDialog::reject);

    // The lambda makes the server field wide enough for TypicalUri, gives the dialog at least its
    // caption's width, and then shrinks it to fit.
    fontfit::keepArranged(this, [this] {
        ServerEdit->setMinimumWidth(fontfit::fieldWidth(ServerEdit, TypicalUri));
        setMinimumWidth(fontfit::captionWidth(this));
        adjustSize();
    });
}

void StoreDialog::kindChanged()
{
    const bool file = FileRadioButton->isChecked();
    FileEdit->setEnabled(file);
    BrowseButton->setEnabled(file);
    ServerEdit->setEnabled(!file);
    PasswordLabel->setEnabled(!file);
}

void StoreDialog::browse()
{
    // The field's text is trimmed and given '/' separators to be the dialog's starting point. An
    // empty answer, as from a cancelled dialog, leaves the field as it was.
    const QString chosen = askFile(this, QDir::fromNativeSeparators(FileEdit->text().trimmed()));
    if (!chosen.isEmpty())
        FileEdit->setText(QDir::toNativeSeparators(chosen));
}

QString StoreDialog::askWithFileDialog(QWidget *parent, const QString &current)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Файл базы данных"), current,
                                        QStringLiteral("База данных (*.mdb);;Все файлы (*)"));
}

StoreChoice StoreDialog::choice() const
{
    StoreChoice chosen;
    // Both texts are returned whatever the kind, so the settings keep the unused one too.
    chosen.server = ServerRadioButton->isChecked();
    chosen.file = QDir::fromNativeSeparators(FileEdit->text().trimmed());
    chosen.uri = ServerEdit->text().trimmed();
    return chosen;
}

void StoreDialog::accept()
{
    const StoreChoice chosen = choice();
    // Only the chosen kind's text is checked; the other field may be empty or invalid.
    const QString text = chosen.server ? chosen.uri : chosen.file;
    if (text.isEmpty()) {
        messages::showStandardError(this, chosen.server ? QStringLiteral("Не задан адрес сервера базы данных")
                                                        : QStringLiteral("Не задан файл базы данных"));
        return;
    }
    try {
        // A text that cannot be read raises DatabaseError; its message is shown and the dialog
        // stays open.
        location_ = StoreLocation(text);
    } catch (const DatabaseError &error) {
        messages::showStandardError(this, workplace::message(error));
        return;
    }
    // A text without the server scheme reads as a file path, so it is refused here when Server is
    // chosen. Resetting `location_` keeps no half-accepted value.
    if (chosen.server && !location_->isServer()) {
        location_.reset();
        messages::showStandardError(this, QStringLiteral("Адрес сервера базы данных начинается с postgresql://"));
        return;
    }
    // Writing the password-free text back into ServerEdit means `choice()`, which reads that
    // field, never carries the password, while `location_` still holds it.
    if (location_->passwordGiven()) {
        // Kept out of the settings; this connection still uses it.
        ServerEdit->setText(location_->text());
        messages::show(this, {QStringLiteral("Пароль убран из адреса и в настройках не сохраняется. Для этого "
                                             "подключения он будет использован."),
                              QString::fromUtf8(messages::ApplicationTitle), messages::Icon::Information});
    }
    QDialog::accept();
}

/*
 * Builds a prompt for a server password and drives a retry loop around a connection callback.
 * connectAskingPassword calls the callback; while it throws a DatabaseError that
 * serverWantsPassword accepts, it shows the dialog, puts the typed password on its own copy of the
 * store and tries again. The refusal line appears only after the server refused a password, not
 * when one was merely missing. The dialog's width is set through fontfit::keepArranged from the
 * prompt's width.
 */
#include "app/PasswordDialog.h"

#include "app/FontFit.h"
#include "database/DatabaseError.h"
#include "grid/DesignFont.h"
#include "workplace/DatabaseWording.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(const StoreLocation &store, const QString &refusal, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setFont(designFont());
    setWindowTitle(QStringLiteral("Пароль"));
    // With no user option, the prompt names only the server.
    const QString user = store.option(QStringLiteral("user"));
    PromptLabel = new QLabel(user.isEmpty()
                                 ? QStringLiteral("Пароль для сервера базы данных %1:").arg(store.name())
                                 : QStringLiteral("Пароль пользователя %1 для сервера базы данных %2:")
                                       .arg(user, store.name()),
                             this);
    RefusalLabel = new QLabel(refusal, this);
    RefusalLabel->setWordWrap(true);
    RefusalLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    // Hidden when there is no refusal, so no empty red line takes space.
    RefusalLabel->setVisible(!refusal.isEmpty());
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    OkButton = new QPushButton(QStringLiteral("ОК"), this);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    OkButton->setDefault(true);

    auto *column = new QVBoxLayout(this);
    column->addWidget(PromptLabel);
    column->addWidget(RefusalLabel);
    column->addWidget(PasswordEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    column->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The minimum width is the prompt plus margins on both sides, or the caption width if that is
    // larger. The refusal label gets the prompt's width, so a long server message wraps under it
    // instead of widening the dialog.
    fontfit::keepArranged(this, [this] {
        const int wanted = std::max(PromptLabel->sizeHint().width() + 2 * layout()->contentsMargins().left(),
                                    fontfit::captionWidth(this));
        setMinimumWidth(wanted);
        RefusalLabel->setMinimumWidth(PromptLabel->sizeHint().width());
        adjustSize();
    });
    PasswordEdit->setFocus();
}

QString PasswordDialog::password() const
{
    return PasswordEdit->text();
}

bool serverWantsPassword(const DatabaseError &error)
{
    return error.kind() == DatabaseError::Kind::ServerPasswordMissing
           || error.kind() == DatabaseError::Kind::ServerLoginRefused;
}

// store is taken by value, so the password set in the loop lives only in this copy and the
// caller's store is unchanged.
void connectAskingPassword(QWidget *parent, StoreLocation store,
                           const std::function<void(const StoreLocation &store)> &connect)
{
    for (;;) {
        try {
            connect(store);
            return;
        } catch (const DatabaseError &error) {
            // A bare throw rethrows the original DatabaseError unchanged, with its kind kept for
            // the caller.
            if (!serverWantsPassword(error))
                throw;
            // On the first round a missing password shows no refusal. After a refused login the
            // server's reason is shown above the field.
            const bool refused = error.kind() == DatabaseError::Kind::ServerLoginRefused;
            PasswordDialog dialog(store, refused ? workplace::message(error) : QString(), parent);
            // Cancelling rethrows the last error, so the caller sees the same failure it would
            // have seen without the dialog.
            if (dialog.exec() != QDialog::Accepted)
                throw;
            // The loop has no retry limit. It ends only when connect returns or one of the throws
            // leaves it.
            store.setPassword(dialog.password());
        }
    }
}

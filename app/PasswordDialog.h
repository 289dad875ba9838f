#pragma once

#include "database/StoreLocation.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class DatabaseError;
class QPushButton;

// Asks for the password of a server store's user when the server wants one
// that libpq's own sources (PGPASSWORD, ~/.pgpass) do not give. The password
// goes to the connection only; nothing keeps it.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    // `refusal`, when not empty, says why the last password was not taken.
    PasswordDialog(const StoreLocation &store, const QString &refusal, QWidget *parent = nullptr);

    QLabel *PromptLabel;
    QLabel *RefusalLabel;
    QLineEdit *PasswordEdit;
    QPushButton *OkButton;
    QPushButton *CancelButton;

    QString password() const;
};

// True when the server asks for a password that is not known, or refused
// the one given.
bool serverWantsPassword(const DatabaseError &error);

// Runs `connect` on the store; while the server asks for a password or
// refuses the one given, asks for it again in the dialog. Throws the last
// DatabaseError when the operator cancels or the failure is another one.
void connectAskingPassword(QWidget *parent, StoreLocation store,
                           const std::function<void(const StoreLocation &store)> &connect);

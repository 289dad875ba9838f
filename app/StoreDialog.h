#pragma once

#include "app/StoreChoice.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// Where the tests are kept: a database file, or a database on a server
// shared by several workplaces. A password typed into the server's address
// is used for this connection only and taken out of what is kept.
class StoreDialog : public QDialog {
    Q_OBJECT
public:
    StoreDialog(const StoreChoice &choice, QWidget *parent = nullptr);

    QRadioButton *FileRadioButton;
    QLineEdit *FileEdit;
    QToolButton *BrowseButton;
    QRadioButton *ServerRadioButton;
    QLineEdit *ServerEdit;
    QLabel *PasswordLabel;
    QPushButton *OkButton;
    QPushButton *CancelButton;

    // What the settings keep, once the dialog was accepted.
    StoreChoice choice() const;
    // The store to connect to, a typed password included.
    StoreLocation location() const { return *location_; }

    // Asks for a database file; tests answer instead of a person.
    std::function<QString(QWidget *parent, const QString &current)> askFile = &askWithFileDialog;
    static QString askWithFileDialog(QWidget *parent, const QString &current);

public slots:
    void accept() override;

private:
    void kindChanged();
    void browse();

    std::optional<StoreLocation> location_;
};

#pragma once

#include <QDialog>

// The load window: downloads the tests of an instrument into the database.
class TLoadForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoadForm(QWidget *parent = nullptr);
};

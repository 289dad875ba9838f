#pragma once

#include "app/NumberMaskEdit.h"

#include <QDialog>

class QPushButton;

// The small dialog in which the operator types an instrument number. One
// instance lives as long as the program, so the number stays from one
// opening to the next; Esc puts back the number it held when opened.
class TInputNumberForm : public QDialog {
    Q_OBJECT
public:
    explicit TInputNumberForm(QWidget *parent = nullptr);

    NumberMaskEdit *MaskEdit1;
    QPushButton *Button1;

    void FormActivate();
    // The field's ten characters as shown.
    QString shownText() const;
    // The instrument number the typed digits stand for; empty when none.
    QString instrumentNumber() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FormKeyPress(int key);

    NumberMaskEdit::State openingState_;
};

#pragma once

#include "database/ListSearch.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The grid's modal find dialog. "Найти далее" asks the grid to move to the
// next matching row through findNext.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget *parent = nullptr);

    // Starts over: an empty text, every column, default options.
    void reset();
    TextSearch options() const;

    QLineEdit *textEdit() const { return text_; }
    QPushButton *findNextButton() const { return findNext_; }

signals:
    void findNext(const TextSearch &options);

private:
    QLineEdit *text_;
    QComboBox *column_;
    QComboBox *match_;
    QCheckBox *caseSensitive_;
    QPushButton *findNext_;
};

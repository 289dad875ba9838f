/*
 * Builds a modal find form whose field choice lists the grid columns behind an "all fields" entry,
 * and turns the current choices into a TextSearch, emitted through findNext, at each press of
 * "Найти далее". reset() returns every control to its first entry and focuses the text box; the
 * dialog does no searching itself.
 */
#include "grid/FindDialog.h"

#include "grid/GridColumns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FindDialog::FindDialog(QWidget *parent)
    : QDialog(parent),
      text_(new QLineEdit(this)),
      column_(new QComboBox(this)),
      match_(new QComboBox(this)),
      caseSensitive_(new QCheckBox(QStringLiteral("Учитывать регистр"), this)),
      findNext_(new QPushButton(QStringLiteral("Найти далее"), this))
{
    setWindowTitle(QStringLiteral("Поиск"));
    setModal(true);

    // Entry 0 stands for every column, so grid column c sits at combo index c + 1.
    column_->addItem(QStringLiteral("Все поля"));
    for (int column = 0; column < gridcolumns::Count; ++column)
        column_->addItem(gridcolumns::title(column));
    // These items must follow the order of TextSearch::Match, because options() casts the combo
    // index straight to it.
    match_->addItem(QStringLiteral("С любой части поля"));
    match_->addItem(QStringLiteral("Всё поле целиком"));
    match_->addItem(QStringLiteral("С начала поля"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Текст:"), text_);
    form->addRow(QStringLiteral("Искать в:"), column_);
    form->addRow(QStringLiteral("Совпадение:"), match_);
    form->addRow(QString(), caseSensitive_);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(findNext_, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    findNext_->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The options are read at each click, so editing the form between clicks changes the next
    // search.
    connect(findNext_, &QPushButton::clicked, this, [this] { emit findNext(options()); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void FindDialog::reset()
{
    text_->clear();
    column_->setCurrentIndex(0);
    match_->setCurrentIndex(0);
    caseSensitive_->setChecked(false);
    text_->setFocus();
}

TextSearch FindDialog::options() const
{
    TextSearch options;
    options.text = text_->text();
    // Index 0 leaves field as TextSearch sets it; the third entry, index 2, maps to grid column 1,
    // SerialNo.
    if (column_->currentIndex() > 0)
        options.field = gridcolumns::shownField(column_->currentIndex() - 1);
    options.caseSensitivity = caseSensitive_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    options.match = static_cast<TextSearch::Match>(match_->currentIndex());
    return options;
}

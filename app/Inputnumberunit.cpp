/*
 * Builds the instrument-number dialog: a masked field and an OK button, laid out for the font the
 * dialog actually gets and laid out again whenever its font, style or title changes. Each showing
 * records the field's state and selects its text. Enter accepts and Esc restores the recorded
 * state and rejects; both keys are caught by a filter on the two children. instrumentNumber()
 * converts the typed digits.
 */
#include "app/Inputnumberunit.h"

#include "app/FontFit.h"
#include "app/IcoImageList.h"
#include "grid/DesignFont.h"

#include <QKeyEvent>
#include <QPushButton>

TInputNumberForm::TInputNumberForm(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      MaskEdit1(new NumberMaskEdit(this)),
      Button1(new QPushButton(icoImage(9), QStringLiteral("ОК"), this))
{
    setFont(designFont());
    setWindowTitle(QStringLiteral("Номер прибора"));
    fontfit::keepArranged(this, [this] {
        // As designed: the field at 8,8, the button 18 to its right, 13 to
        // spare beside the button; each as large as its text needs.
        const int fieldWidth = std::max(68, fontfit::fieldWidth(MaskEdit1, QStringLiteral("99999-A391")));
        const int fieldHeight = fontfit::fieldHeight(MaskEdit1, 21);
        const int buttonHeight = std::max(25, Button1->sizeHint().height());
        MaskEdit1->setGeometry(8, 8, fieldWidth, fieldHeight);
        Button1->setGeometry(8 + fieldWidth + 18, 7, std::max(87, Button1->sizeHint().width()), buttonHeight);
        // The height leaves 7 above and 8 below the taller of the button and the field plus one.
        // With 25 and 21 that is 7+25+8=40.
        setFixedSize(std::max({194, Button1->x() + Button1->width() + 13, fontfit::captionWidth(this)}),
                     std::max(40, 7 + std::max(buttonHeight, fieldHeight + 1) + 8));
    });
    // Enter is left to the key filter rather than to a default button.
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(MaskEdit1, Button1);
    // Both children pass their key presses to eventFilter, so Enter and Esc act the same whichever
    // of them has focus.
    MaskEdit1->installEventFilter(this);
    Button1->installEventFilter(this);
}

void TInputNumberForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TInputNumberForm::FormActivate()
{
    // This is saved on every showing, so Esc restores what the field held when this opening began,
    // not an earlier one.
    openingState_ = MaskEdit1->state();
    MaskEdit1->selectAll();
    MaskEdit1->setFocus();
}

QString TInputNumberForm::shownText() const
{
    return MaskEdit1->text();
}

QString TInputNumberForm::instrumentNumber() const
{
    return instrumentNumberFromDigits(MaskEdit1->typedDigits());
}

bool TInputNumberForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TInputNumberForm::FormKeyPress(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return true;
    case Qt::Key_Escape:
        // A cancelled dialog keeps the number it had when it was opened.
        MaskEdit1->setState(openingState_);
        reject();
        return true;
    default:
        return false;
    }
}

#include "app/Inputnumberunit.h"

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
    setFixedSize(194, 40);
    MaskEdit1->setGeometry(8, 8, 68, 21);
    Button1->setGeometry(94, 7, 87, 25);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(MaskEdit1, Button1);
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

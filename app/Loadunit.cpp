#include "app/Loadunit.h"

TLoadForm::TLoadForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Загрузка данных"));
}

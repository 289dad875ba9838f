#include "app/DatePicker.h"

#include <QCalendarWidget>
#include <QEvent>

DatePicker::DatePicker(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    calendarPopup()->installEventFilter(this);
}

QWidget *DatePicker::calendarPopup() const
{
    return calendarWidget()->window();
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == calendarPopup() && event->type() == QEvent::Hide)
        emit calendarClosed();
    return QDateEdit::eventFilter(watched, event);
}

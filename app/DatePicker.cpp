#include "app/DatePicker.h"

#include "clock/WallClock.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QLocale>

DatePicker::DatePicker(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(WallClock::shownDateFormat());
    // Month and weekday names follow the locale, which stays the system's for
    // number and date formats; the calendar speaks the program's language.
    calendarWidget()->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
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

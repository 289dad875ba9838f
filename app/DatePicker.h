#pragma once

#include <QDateEdit>

// A date field with a drop-down calendar that tells when the calendar closes,
// whether or not a date was picked in it. Typing a date raises nothing.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);

    // The drop-down window around the calendar.
    QWidget *calendarPopup() const;

signals:
    void calendarClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

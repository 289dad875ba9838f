#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

#include <compare>

// A test's moment as the instrument's clock showed it: a date and a time of
// day to the second, in no time zone. Each way of writing it down has one
// function to write and one to read here.
class WallClock {
public:
    WallClock() = default; // not valid
    // Milliseconds are dropped; an invalid date or time gives an invalid
    // moment.
    WallClock(const QDate &date, const QTime &time);
    // The date and time a QDateTime shows, whatever its zone.
    static WallClock fromDateTime(const QDateTime &dateTime);

    bool isValid() const { return date_.isValid() && time_.isValid(); }
    QDate date() const { return date_; }
    QTime time() const { return time_; }

    // For code that computes with QDateTime (the report's expressions):
    // local time, except that a reading inside the hour the local zone skips
    // for daylight saving is taken in UTC, so that it still reads back as
    // written. Invalid for an invalid moment.
    QDateTime toDateTime() const;

    // As a database column holds it, "YYYY-MM-DD HH:MM:SS", so that text
    // order is time order; null for an invalid moment. Reading takes a date
    // alone as midnight and ignores anything after the seconds; a text that
    // names no real day and time reads as invalid.
    QString toStoredText() const;
    static WallClock fromStoredText(QStringView text);
    static WallClock fromStoredText(QByteArrayView utf8);

    // As the operator sees it, "dd.mm.yyyy hh:nn:ss"; empty for an invalid
    // moment. shownFromStored() goes from the stored text to the shown one
    // without building a moment, for lists of a million rows.
    QString toShownText() const;
    static QString shownFromStored(QByteArrayView storedUtf8);
    // The date part of the shown form, for fields that show or take a date
    // alone.
    static QString shownDateFormat();

    // As an Access date-time: days since 30.12.1899, the fraction being the
    // time of day (also before that day, so taken without its sign).
    // Invalid for a number too far either way to be a date.
    static WallClock fromAccessDays(double days);

    friend bool operator==(const WallClock &, const WallClock &) = default;
    friend std::strong_ordering operator<=>(const WallClock &a, const WallClock &b);

private:
    QDate date_;
    QTime time_;
};

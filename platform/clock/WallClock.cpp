#include "clock/WallClock.h"

#include <cmath>

namespace {

const QString shownDateFormat_ = QStringLiteral("dd.MM.yyyy");
const QString storedDateFormat = QStringLiteral("yyyy-MM-dd");
const QString timeFormat = QStringLiteral("HH:mm:ss");

// Beyond about 27,000 years either way an Access number is no date, and its
// day count would not fit the conversion.
constexpr double MaxAccessDays = 1.0e7;

// A stored moment split into its numbers. Reading the fixed layout by hand
// instead of through format strings is what lets a million rows be read at
// the pace of the file.
struct Fields {
    int year, month, day, hour, minute, second;
};

template<typename Char>
bool digits(const Char *text, int count, int &value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        const auto c = text[i];
        if (c < Char('0') || c > Char('9'))
            return false;
        value = value * 10 + int(c - Char('0'));
    }
    return true;
}

// "YYYY-MM-DD", optionally followed by one separator and "HH:MM:SS" and
// anything after it; a date alone is midnight.
template<typename Char>
bool split(const Char *text, qsizetype size, Fields &f)
{
    if (size < 10 || !digits(text, 4, f.year) || text[4] != Char('-') || !digits(text + 5, 2, f.month)
        || text[7] != Char('-') || !digits(text + 8, 2, f.day))
        return false;
    if (size == 10) {
        f.hour = f.minute = f.second = 0;
        return true;
    }
    return size >= 19 && digits(text + 11, 2, f.hour) && text[13] == Char(':') && digits(text + 14, 2, f.minute)
        && text[16] == Char(':') && digits(text + 17, 2, f.second);
}

// False when the numbers do not name a real day and time.
template<typename Char>
bool parse(const Char *text, qsizetype size, Fields &f)
{
    return split(text, size, f) && QDate::isValid(f.year, f.month, f.day) && QTime::isValid(f.hour, f.minute, f.second);
}

template<typename Char>
WallClock fromStored(const Char *text, qsizetype size)
{
    Fields f;
    if (!parse(text, size, f))
        return {};
    return WallClock(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
}

void putDigits(char16_t *&out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    out += count;
}

struct Part {
    int value;
    int width;
};

// The date's three parts in the order given, then the time of day; years of
// four digits only.
QString compose(Part first, Part second, Part third, char16_t separator, const Fields &f)
{
    QString text(19, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    putDigits(out, first.value, first.width);
    *out++ = separator;
    putDigits(out, second.value, second.width);
    *out++ = separator;
    putDigits(out, third.value, third.width);
    *out++ = u' ';
    putDigits(out, f.hour, 2);
    *out++ = u':';
    putDigits(out, f.minute, 2);
    *out++ = u':';
    putDigits(out, f.second, 2);
    return text;
}

// The numbers of a date and time whose year fits four digits; false
// otherwise.
bool fieldsOf(const QDate &date, const QTime &time, Fields &f)
{
    if (date.year() < 1 || date.year() > 9999)
        return false;
    date.getDate(&f.year, &f.month, &f.day);
    f.hour = time.hour();
    f.minute = time.minute();
    f.second = time.second();
    return true;
}

QString shown(const Fields &f)
{
    return compose({f.day, 2}, {f.month, 2}, {f.year, 4}, u'.', f);
}

QString stored(const Fields &f)
{
    return compose({f.year, 4}, {f.month, 2}, {f.day, 2}, u'-', f);
}

} // namespace

WallClock::WallClock(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return;
    date_ = date;
    time_ = QTime(time.hour(), time.minute(), time.second());
}

WallClock WallClock::fromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return WallClock(dateTime.date(), dateTime.time());
}

QDateTime WallClock::toDateTime() const
{
    if (!isValid())
        return {};
    const QDateTime local(date_, time_);
    if (!local.isValid() || local.time() != time_)
        return QDateTime(date_, time_, Qt::UTC);
    return local;
}

QString WallClock::toStoredText() const
{
    if (!isValid())
        return {};
    // Written by hand: a format string is parsed anew on every call, and
    // storing a download writes every test.
    Fields f;
    if (fieldsOf(date_, time_, f))
        return stored(f);
    return date_.toString(storedDateFormat) + QLatin1Char(' ') + time_.toString(timeFormat);
}

WallClock WallClock::fromStoredText(QStringView text)
{
    return fromStored(reinterpret_cast<const char16_t *>(text.data()), text.size());
}

WallClock WallClock::fromStoredText(QByteArrayView utf8)
{
    return fromStored(utf8.data(), utf8.size());
}

QString WallClock::toShownText() const
{
    if (!isValid())
        return {};
    Fields f;
    if (fieldsOf(date_, time_, f))
        return shown(f);
    return date_.toString(shownDateFormat_) + QLatin1Char(' ') + time_.toString(timeFormat);
}

QString WallClock::shownFromStored(QByteArrayView storedUtf8)
{
    Fields f;
    return parse(storedUtf8.data(), storedUtf8.size(), f) ? shown(f) : QString();
}

QString WallClock::shownDateFormat()
{
    return shownDateFormat_;
}

WallClock WallClock::fromAccessDays(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > MaxAccessDays)
        return {};
    const double wholeDays = std::trunc(days);
    // Rounding to the second may carry into the next day.
    qint64 seconds = std::llround(std::fabs(days - wholeDays) * 86400.0);
    qint64 dayCount = static_cast<qint64>(wholeDays);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++dayCount;
    }
    return WallClock(QDate(1899, 12, 30).addDays(dayCount), QTime(0, 0).addSecs(static_cast<int>(seconds)));
}

std::strong_ordering operator<=>(const WallClock &a, const WallClock &b)
{
    if (const auto days = a.date_.toJulianDay() <=> b.date_.toJulianDay(); days != 0)
        return days;
    return a.time_.msecsSinceStartOfDay() <=> b.time_.msecsSinceStartOfDay();
}

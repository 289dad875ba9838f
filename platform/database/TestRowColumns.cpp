#include "database/TestRowColumns.h"

#include "database/TestsTable.h"

#include <QVariant>

namespace testcolumns {

QString selectList()
{
    return teststable::nameList(teststable::columns());
}

const QStringList &columnNames()
{
    static const QStringList names = teststable::names(teststable::columns());
    return names;
}

namespace {

// A stored date-time split into its numbers. Reading the fixed layout by
// hand instead of through format strings is what lets a million rows be
// read at the pace of the file.
struct StoredFields {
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
bool split(const Char *text, qsizetype size, StoredFields &f)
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
bool parse(const Char *text, qsizetype size, StoredFields &f)
{
    return split(text, size, f) && QDate::isValid(f.year, f.month, f.day) && QTime::isValid(f.hour, f.minute, f.second);
}

template<typename Char>
QDateTime dateTimeFrom(const Char *text, qsizetype size)
{
    StoredFields f;
    if (!parse(text, size, f))
        return {};
    return wallClock(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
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

// The date's three parts in the order given, then the time of day.
QString compose(Part first, Part second, Part third, char16_t separator, const StoredFields &f)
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

QString shown(const StoredFields &f)
{
    return compose({f.day, 2}, {f.month, 2}, {f.year, 4}, u'.', f);
}

QString stored(const StoredFields &f)
{
    return compose({f.year, 4}, {f.month, 2}, {f.day, 2}, u'-', f);
}

// The numbers of a date-time whose year fits four digits; false otherwise.
bool fieldsOf(const QDateTime &dateTime, StoredFields &f)
{
    const QDate date = dateTime.date();
    if (date.year() < 1 || date.year() > 9999)
        return false;
    const QTime time = dateTime.time();
    date.getDate(&f.year, &f.month, &f.day);
    f.hour = time.hour();
    f.minute = time.minute();
    f.second = time.second();
    return true;
}

} // namespace

QString dateTimeText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    // Written by hand: a format string is parsed anew on every call, and
    // storing a download formats every test.
    StoredFields f;
    if (fieldsOf(dateTime, f))
        return stored(f);
    return dateTime.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + dateTime.time().toString(QStringLiteral("HH:mm:ss"));
}

QDateTime dateTimeFromText(const QString &text)
{
    return dateTimeFrom(reinterpret_cast<const char16_t *>(text.constData()), text.size());
}

QDateTime dateTimeFromText(QByteArrayView utf8)
{
    return dateTimeFrom(utf8.data(), utf8.size());
}

QString shownDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    StoredFields f;
    if (fieldsOf(dateTime, f))
        return shown(f);
    return dateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString shownDateTime(QByteArrayView storedUtf8)
{
    StoredFields f;
    return parse(storedUtf8.data(), storedUtf8.size(), f) ? shown(f) : QString();
}

QString shownText(const TestRow &row, ShownField field)
{
    switch (field) {
    case ShownField::DeviceID: return row.deviceId;
    case ShownField::SerialNo: return QString::number(row.serialNo);
    case ShownField::DateTime: return shownDateTime(row.dateTime);
    case ShownField::AlcoholContent: return row.alcoholContent;
    case ShownField::TestMode: return row.testMode;
    }
    return {};
}

QDateTime wallClock(const QDate &date, const QTime &time)
{
    const QDateTime local(date, time);
    if (!local.isValid() || local.time() != time)
        return QDateTime(date, time, Qt::UTC);
    return local;
}

TestRow rowFromRecord(const QSqlRecord &record)
{
    TestRow row;
    row.counter = record.value(teststable::Counter).toLongLong();
    row.deviceId = record.value(teststable::DeviceID).toString();
    row.serialNo = record.value(teststable::SerialNo).toInt();
    row.dateTime = dateTimeFromText(record.value(teststable::DateTime).toString());
    row.alcoholContent = record.value(teststable::AlcoholContent).toString();
    row.resultCode = record.value(teststable::ResultCode).toInt();
    row.testMode = record.value(teststable::TestMode).toString();
    return row;
}

QVariantList carriedValues(const TestRow &row)
{
    const auto text = [](const QString &value) {
        return value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value);
    };
    QVariantList values;
    for (const teststable::ColumnSpec &column : teststable::carriedColumns()) {
        switch (column.column) {
        case teststable::Counter: values.append(row.counter); break;
        case teststable::DeviceID: values.append(text(row.deviceId)); break;
        case teststable::SerialNo: values.append(row.serialNo); break;
        case teststable::DateTime: values.append(text(dateTimeText(row.dateTime))); break;
        case teststable::AlcoholContent: values.append(text(row.alcoholContent)); break;
        case teststable::ResultCode: values.append(row.resultCode); break;
        case teststable::TestMode: values.append(text(row.testMode)); break;
        }
    }
    return values;
}

} // namespace testcolumns

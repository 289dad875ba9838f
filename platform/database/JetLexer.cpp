/*
 * Splits a Jet statement into tokens and renders them back as SQL for a given dialect. tokenize()
 * walks the text once, reading quoted strings, #dates#, [names], numbers, words and symbols, and
 * turns each date literal into stored time text as it reads it. render() turns strings and dates
 * into quoted literals, bracketed names into the dialect's quoted names, & into || and LIKE into
 * the dialect's caseless LIKE. It then joins the pieces with single spaces, except around
 * parentheses, commas and dots. Text the lexer cannot read throws a QueryText DatabaseError
 * through refuse().
 */
#include "database/JetLexer.h"

#include "clock/WallClock.h"

#include "database/JetLiteral.h"
#include "database/SqlDialect.h"

#include <QDate>
#include <QStringList>
#include <QTime>

namespace jet {

// Words compare without case, so isWord("select") holds for a token spelled Select.
bool Token::isWord(QLatin1StringView word) const
{
    return kind == TokenKind::Word && text.compare(word, Qt::CaseInsensitive) == 0;
}

bool Token::isSymbol(QLatin1StringView symbol) const
{
    return kind == TokenKind::Symbol && text == symbol;
}

namespace {

using Fault = DatabaseError::QueryFault;

bool isBlank(QChar c)
{
    return c.isSpace();
}

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Fails on the first part that is empty or not a whole number; values appended before that failure
// stay in numbers.
bool toNumbers(const QStringList &parts, QList<int> &numbers)
{
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || part.isEmpty())
            return false;
        numbers.append(value);
    }
    return true;
}

QDate parseDatePart(const QString &text)
{
    QList<int> n;
    if (text.contains(QLatin1Char('/'))) {
        // Jet reads slashed dates as month/day/year.
        const QStringList parts = text.split(QLatin1Char('/'));
        // Slashed dates need a four-digit year last, so "3/4/2021" is 4 March 2021. Other text
        // must be year-month-day, such as "2021-03-04". Out-of-range parts give an invalid date.
        if (parts.size() != 3 || parts[2].size() != 4 || !toNumbers(parts, n))
            return {};
        return QDate(n[2], n[0], n[1]);
    }
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3 || parts[0].size() != 4 || !toNumbers(parts, n))
        return {};
    return QDate(n[0], n[1], n[2]);
}

QTime parseTimePart(QString text, const QString &meridiem)
{
    QList<int> n;
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3 || !toNumbers(parts, n))
        return {};
    int hour = n[0];
    // Without AM or PM the hour is read as 0 to 23 and QTime checks it.
    if (!meridiem.isEmpty()) {
        if (hour < 1 || hour > 12)
            return {};
        const bool pm = meridiem.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
        // 12 AM becomes hour 0, 12 PM stays 12 and 1 PM becomes 13.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    return QTime(hour, n[1], n.size() == 3 ? n[2] : 0);
}

QString dateValue(const QString &literal)
{
    // A trailing AM or PM is split off, so "3/4/2021 1:05 PM" yields a date word, a time word and
    // PM. A date alone means midnight. A date alone with AM or PM, or more than two words, is
    // refused.
    QStringList words = literal.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString meridiem;
    if (!words.isEmpty()
        && (words.last().compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0
            || words.last().compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0))
        meridiem = words.takeLast();
    if (words.isEmpty() || words.size() > 2 || (words.size() == 1 && !meridiem.isEmpty()))
        refuse(Fault::BadDate, literal);
    const QDate date = parseDatePart(words[0]);
    const QTime time = words.size() == 2 ? parseTimePart(words[1], meridiem) : QTime(0, 0);
    if (!date.isValid() || !time.isValid())
        refuse(Fault::BadDate, literal);
    return WallClock(date, time).toStoredText();
}

// Reads a literal closed by `close`; a doubled `close` stands for itself when
// `doubling` is set.
QString readDelimited(const QString &s, qsizetype &i, QChar close, bool doubling, Fault unclosed)
{
    QString value;
    // Skips the opening delimiter, so i points at it on entry and just past the closing one on
    // return. For example, 'it''s' reads as it's.
    ++i;
    while (true) {
        if (i >= s.size())
            refuse(unclosed);
        const QChar c = s[i];
        if (c == close) {
            if (doubling && i + 1 < s.size() && s[i + 1] == close) {
                value += close;
                i += 2;
                continue;
            }
            ++i;
            return value;
        }
        value += c;
        ++i;
    }
}

// Two-character symbols are tried before single ones so that <= is not read as < followed by =.
const QLatin1StringView twoCharSymbols[] = {QLatin1StringView("<>"), QLatin1StringView("<="),
                                            QLatin1StringView(">="), QLatin1StringView("!=")};
const QLatin1StringView oneCharSymbols("(),.*=<>+-/&;");

} // namespace

QList<Token> tokenize(const QString &s)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            tokens.append({TokenKind::String, readDelimited(s, i, c, true, Fault::UnclosedString)});
        } else if (c == QLatin1Char('#')) {
            tokens.append({TokenKind::Date, dateValue(readDelimited(s, i, c, false, Fault::UnclosedDate))});
        } else if (c == QLatin1Char('[')) {
            tokens.append({TokenKind::Bracket, readDelimited(s, i, QLatin1Char(']'), false, Fault::UnclosedBracket)});
        } else if (c.isDigit()) {
            const qsizetype start = i;
            // Only digits and dots are taken, so 1.5 is one Number while 1e3 becomes Number 1 then
            // Word e3.
            while (i < s.size() && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
            tokens.append({TokenKind::Number, s.mid(start, i - start)});
        } else if (isWordStart(c)) {
            const qsizetype start = i;
            while (i < s.size() && isWordPart(s[i]))
                ++i;
            tokens.append({TokenKind::Word, s.mid(start, i - start)});
        } else {
            const QString two = s.mid(i, 2);
            bool matched = false;
            for (QLatin1StringView symbol : twoCharSymbols) {
                if (two == symbol) {
                    // != is stored as <>, so later code sees a single spelling.
                    tokens.append({TokenKind::Symbol, two == QLatin1String("!=") ? QStringLiteral("<>") : two});
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            // Any other character, such as ? or @, is refused with that character as the name.
            if (!oneCharSymbols.contains(c))
                refuse(Fault::BadCharacter, c);
            tokens.append({TokenKind::Symbol, QString(c)});
            ++i;
        }
    }
    return tokens;
}

namespace {

QString tokenText(const Token &token, const SqlDialect &dialect)
{
    switch (token.kind) {
    case TokenKind::String:
    case TokenKind::Date:
        // A date token already holds stored text from tokenize(), so it is quoted like a string.
        return quoted(token.text);
    case TokenKind::Bracket:
        return dialect.quotedName(token.text);
    case TokenKind::Symbol:
        return token.text == QLatin1String("&") ? QStringLiteral("||") : token.text;
    case TokenKind::Word:
        // LIKE keeps the caller's spelling where the dialect's LIKE is caseless.
        if (token.isWord(QLatin1StringView("LIKE")) && !token.isWord(dialect.caselessLike()))
            return dialect.caselessLike();
        return token.text;
    default:
        return token.text;
    }
}

} // namespace

QString render(const QList<Token> &tokens, const SqlDialect &dialect)
{
    QString sql;
    // glueNext starts true so the output has no leading space. For example, tokens Count ( * ) , a
    // . b render as "Count (*), a.b".
    bool glueNext = true;
    for (const Token &token : tokens) {
        const QString text = tokenText(token, dialect);
        const QChar first = text.isEmpty() ? QChar() : text.front();
        const bool glue = glueNext || first == QLatin1Char(')') || first == QLatin1Char(',')
            || first == QLatin1Char('.');
        if (!glue)
            sql += QLatin1Char(' ');
        sql += text;
        const QChar last = text.isEmpty() ? QChar() : text.back();
        glueNext = last == QLatin1Char('(') || last == QLatin1Char('.');
    }
    return sql;
}

// Never returns: throws a QueryText error carrying the fault, with the offending text as name.
void refuse(DatabaseError::QueryFault fault, const QString &name)
{
    throw DatabaseError(DatabaseError::Kind::QueryText, {.name = name, .fault = fault});
}

} // namespace jet

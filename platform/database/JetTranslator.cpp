/*
 * Translates one Jet statement into the store's SQL by passing a token list through successive
 * rewrites. The Translator constructor tokenizes the statement, drops trailing semicolons and
 * refuses any other semicolon or an empty statement. It then rewrites DateValue() and TimeValue()
 * into substr() over the column text, and spells IS as IS [NOT] DISTINCT FROM where the dialect
 * needs it. run() then either translates a SELECT, turning TOP into LIMIT and INTO into a
 * create-then-insert pair, or qualifies the table names of any other statement. columns() instead
 * swaps the select list for table-qualified columns, as keySelect and columnSelect need. Each
 * table named with IN 'file' becomes an alias-qualified name, and its file is recorded once in the
 * Translation's attachments.
 */
#include "database/JetTranslator.h"

#include "database/JetLexer.h"

#include <QTime>

#include <algorithm>

namespace jet {

namespace {

using Tokens = QList<Token>;

using Fault = DatabaseError::QueryFault;

// Closes the translation of TimeValue(); a time text compared with it
// follows this token.
const QLatin1StringView timeValueEnd(",12,8)");

// Raw tokens are written as they stand by render, and later passes recognise them by their text,
// as they do with timeValueEnd.
Token raw(const QString &text)
{
    return {TokenKind::Raw, text};
}

// Only these six operators count; LIKE, BETWEEN and IN never trigger time normalising.
bool isComparison(const Token &t)
{
    if (t.kind != TokenKind::Symbol)
        return false;
    return t.text == QLatin1String("=") || t.text == QLatin1String("<>") || t.text == QLatin1String("<")
        || t.text == QLatin1String(">") || t.text == QLatin1String("<=") || t.text == QLatin1String(">=");
}

// A time text compared with TimeValue() is written the way the column holds
// it (09:05:07), whatever separator width or hour padding the caller used.
void normaliseTime(Token &t)
{
    // Only quoted texts are touched; numbers, names and expressions are left as written.
    if (t.kind != TokenKind::String)
        return;
    QString text = t.text.trimmed();
    // A dot is taken as a separator too. For example '9.5' splits into "9" and "5", becomes
    // QTime(9,5,0) and is written 09:05:00.
    text.replace(QLatin1Char('.'), QLatin1Char(':'));
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return;
    int n[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        // Each part must be one or two digits. '009:05' or '9::05' leaves the text exactly as the
        // caller wrote it.
        if (!ok || parts[i].isEmpty() || parts[i].size() > 2)
            return;
    }
    const QTime time(n[0], n[1], n[2]);
    // An impossible time such as 25:00 is also left as written rather than refused.
    if (time.isValid())
        t.text = time.toString(QStringLiteral("HH:mm:ss"));
}

// Index of the parenthesis that closes the one at `open`.
qsizetype matchingParen(const Tokens &tokens, qsizetype open)
{
    // `open` must index a "(". Depth rises on each "(" and the index is returned when it falls
    // back to zero; running out of tokens is refused.
    int depth = 0;
    for (qsizetype i = open; i < tokens.size(); ++i) {
        if (tokens[i].isSymbol(QLatin1StringView("(")))
            ++depth;
        else if (tokens[i].isSymbol(QLatin1StringView(")")) && --depth == 0)
            return i;
    }
    refuse(Fault::UnclosedParenthesis);
}

// Date functions nest within one another only a few levels in any statement
// a person writes; a bound keeps the recursion below off the stack's end.
constexpr int MaxDateFunctionNesting = 32;

// DateValue(x) and TimeValue(x) over the "YYYY-MM-DD HH:MM:SS" column text:
// the day at midnight, so it compares with a #date# literal, and the time of
// day, compared with a quoted time text.
Tokens rewriteDateFunctions(const Tokens &in, int nesting = 0)
{
    Tokens out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const Token &t = in[i];
        const bool isDate = t.isWord(QLatin1StringView("DateValue"));
        const bool isTime = t.isWord(QLatin1StringView("TimeValue"));
        // A DateValue or TimeValue not followed by "(" is an ordinary name and is copied
        // unchanged.
        if ((!isDate && !isTime) || i + 1 >= in.size() || !in[i + 1].isSymbol(QLatin1StringView("("))) {
            out.append(t);
            // This catches a time text to the right of a translated TimeValue. After `TimeValue(x)
            // = '9:05'` the last three tokens are the Raw timeValueEnd, "=" and the string, which
            // normaliseTime turns into '09:05:00'.
            if (out.size() >= 3 && out.last().kind == TokenKind::String && isComparison(out[out.size() - 2])
                && out[out.size() - 3].kind == TokenKind::Raw && out[out.size() - 3].text == timeValueEnd)
                normaliseTime(out.last());
            continue;
        }
        // Each level of DateValue or TimeValue inside another adds one to `nesting`. The 33rd
        // level is refused before it recurses.
        if (nesting >= MaxDateFunctionNesting)
            refuse(Fault::NestedTooDeep, t.text);
        const qsizetype close = matchingParen(in, i + 1);
        // The argument is rewritten before it is wrapped, so a date function inside another
        // translates from the inside out.
        const Tokens argument = rewriteDateFunctions(in.mid(i + 2, close - i - 2), nesting + 1);
        // An empty argument such as DateValue() is refused, since substr() would receive nothing
        // to read.
        if (argument.isEmpty())
            refuse(Fault::EmptyArgument, t.text);
        if (isDate) {
            // The first ten characters of "YYYY-MM-DD HH:MM:SS" are the date. The constant '
            // 00:00:00' appended after them makes the value midnight of that day. The outer
            // parenthesis keeps the concatenation whole inside a larger expression.
            out.append(raw(QStringLiteral("(substr(")));
            out.append(argument);
            out.append(raw(QStringLiteral(",1,10)||' 00:00:00')")));
        } else {
            // This is the mirror of the check above, for a time text written on the left, as in
            // '9:05' < TimeValue(x).
            if (out.size() >= 2 && isComparison(out.last()) && out[out.size() - 2].kind == TokenKind::String)
                normaliseTime(out[out.size() - 2]);
            out.append(raw(QStringLiteral("substr(")));
            out.append(argument);
            // Characters 12 to 19 of the column text are HH:MM:SS.
            out.append(raw(timeValueEnd));
        }
        // The loop's increment then steps past the closing parenthesis, which has already been
        // consumed.
        i = close;
    }
    return out;
}

// What may follow IS [NOT] in every dialect.
bool endsIsTest(const Token &t)
{
    // These words keep the dialect's own IS test; any other operand is a value comparison.
    return t.isWord(QLatin1StringView("NULL")) || t.isWord(QLatin1StringView("TRUE"))
        || t.isWord(QLatin1StringView("FALSE")) || t.isWord(QLatin1StringView("UNKNOWN"))
        || t.isWord(QLatin1StringView("DISTINCT"));
}

// `a IS [NOT] b` as IS [NOT] DISTINCT FROM, for a dialect whose IS only tests
// for NULL and truth values.
Tokens spelledDistinctFrom(const Tokens &in)
{
    Tokens out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        out.append(in[i]);
        if (!in[i].isWord(QLatin1StringView("IS")))
            continue;
        // `a IS b` becomes `a IS NOT DISTINCT FROM b`, and `a IS NOT b` becomes `a IS DISTINCT
        // FROM b`. IS is already in `out`. Setting i to operand - 1 makes the next pass copy the
        // operand, and drops NOT in the negated case.
        const bool negated = i + 1 < in.size() && in[i + 1].isWord(QLatin1StringView("NOT"));
        const qsizetype operand = i + (negated ? 2 : 1);
        if (operand >= in.size() || endsIsTest(in[operand]))
            continue;
        out.append(raw(negated ? QStringLiteral("DISTINCT FROM") : QStringLiteral("NOT DISTINCT FROM")));
        i = operand - 1;
    }
    return out;
}

// Position of the first `word` outside parentheses at or after `from`; -1.
qsizetype findTopLevel(const Tokens &tokens, QLatin1StringView word, qsizetype from = 0)
{
    // A word inside parentheses, such as a subquery's FROM, is never found. A stray ")" takes the
    // depth below zero, and no word after it is found.
    int depth = 0;
    for (qsizetype i = from; i < tokens.size(); ++i) {
        if (tokens[i].isSymbol(QLatin1StringView("(")))
            ++depth;
        else if (tokens[i].isSymbol(QLatin1StringView(")")))
            --depth;
        else if (depth == 0 && tokens[i].isWord(word))
            return i;
    }
    return -1;
}

bool isName(const Token &t)
{
    return t.kind == TokenKind::Word || t.kind == TokenKind::Bracket;
}

class Translator {
public:
    // The order of steps is fixed. Semicolons are checked on the raw tokens, and the date and IS
    // rewrites run once, before either run() or columns() reads tokens_.
    Translator(const QString &statement, const SqlDialect &dialect)
        : dialect_(dialect)
    {
        tokens_ = tokenize(statement);
        // Trailing semicolons are allowed. Any that remain afterwards separate two statements.
        while (!tokens_.isEmpty() && tokens_.last().isSymbol(QLatin1StringView(";")))
            tokens_.removeLast();
        for (const Token &t : tokens_) {
            if (t.isSymbol(QLatin1StringView(";")))
                refuse(Fault::SeveralStatements);
        }
        if (tokens_.isEmpty())
            refuse(Fault::EmptyStatement);
        tokens_ = rewriteDateFunctions(tokens_);
        if (!dialect_.comparesWithIs())
            tokens_ = spelledDistinctFrom(tokens_);
    }

    // A SELECT is finished by select(), which also handles TOP and INTO. Any other statement
    // renders as one statement after its IN 'file' names are qualified.
    Translation run()
    {
        if (tokens_.first().isWord(QLatin1StringView("SELECT")))
            return select();
        if (tokens_.first().isWord(QLatin1StringView("INSERT")))
            qualifyInsertTarget();
        qualifyFromTables(0);
        result_.statements.append(render(tokens_, dialect_));
        return result_;
    }

    // Reuses the statement's FROM onwards, including its WHERE and ORDER BY, with a new select
    // list.
    QString columns(const QStringList &names, RowOrder order, qint64 offset)
    {
        if (!tokens_.first().isWord(QLatin1StringView("SELECT")))
            refuse(Fault::SelectExpected);
        const qsizetype listStart = afterSelectHead();
        const qsizetype from = findTopLevel(tokens_, QLatin1StringView("FROM"), listStart);
        if (from < 0 || from + 1 >= tokens_.size() || !isName(tokens_[from + 1]))
            refuse(Fault::TableExpectedAfterFrom);
        if (findTopLevel(tokens_, QLatin1StringView("INTO"), listStart) >= 0)
            refuse(Fault::IntoInList);
        // Each name is qualified by the table token after FROM. With names {"Counter"} and FROM
        // Tests, the list becomes Tests.Counter.
        Tokens columnList;
        for (const QString &name : names) {
            if (!columnList.isEmpty())
                columnList.append({TokenKind::Symbol, QStringLiteral(",")});
            columnList << tokens_[from + 1] << Token{TokenKind::Symbol, QStringLiteral(".")}
                       << Token{TokenKind::Word, name};
        }
        // The head up to listStart (SELECT and any DISTINCT) is kept. The original list up to FROM
        // is dropped; TOP and its number were already removed and kept in limit_.
        tokens_ = tokens_.mid(0, listStart) + columnList + tokens_.mid(from);
        qualifyFromTables(0);
        // Without TOP the order decides nothing but the order itself.
        if (order == RowOrder::Any && limit_.isEmpty()) {
            const qsizetype orderBy = findTopLevel(tokens_, QLatin1StringView("ORDER"));
            if (orderBy >= 0 && orderBy + 1 < tokens_.size() && tokens_[orderBy + 1].isWord(QLatin1StringView("BY")))
                tokens_.resize(orderBy);
        }
        appendLimit(offset);
        // A text result cannot carry attachments, so a table read through IN 'file' is refused
        // here after qualifying.
        if (!result_.attachments.isEmpty())
            refuse(Fault::InInList);
        return render(tokens_, dialect_);
    }

private:
    // Skips SELECT, DISTINCT and TOP n, remembering n; returns where the
    // select list starts.
    qsizetype afterSelectHead()
    {
        // The index starts just after SELECT. DISTINCTROW is spelled DISTINCT, and TOP is removed,
        // so the returned index is where the select list begins.
        qsizetype i = 1;
        if (i < tokens_.size() && (tokens_[i].isWord(QLatin1StringView("DISTINCT"))
                                   || tokens_[i].isWord(QLatin1StringView("ALL"))))
            ++i;
        if (i < tokens_.size() && tokens_[i].isWord(QLatin1StringView("DISTINCTROW"))) {
            tokens_[i].text = QStringLiteral("DISTINCT");
            ++i;
        }
        if (i < tokens_.size() && tokens_[i].isWord(QLatin1StringView("TOP"))) {
            if (i + 1 >= tokens_.size() || tokens_[i + 1].kind != TokenKind::Number
                || tokens_[i + 1].text.contains(QLatin1Char('.')))
                refuse(Fault::TopNotInteger);
            if (i + 2 < tokens_.size() && tokens_[i + 2].isWord(QLatin1StringView("PERCENT")))
                refuse(Fault::TopPercent);
            limit_ = tokens_[i + 1].text;
            tokens_.remove(i, 2);
        }
        return i;
    }

    // TOP n, and the rows skipped before the first one wanted.
    void appendLimit(qint64 offset = 0)
    {
        // With no offset, TOP n becomes LIMIT n. With an offset, TOP counts from the first row, so
        // TOP 100 with offset 30 gives LIMIT 70 OFFSET 30. TOP 10 with offset 30 gives LIMIT 0
        // OFFSET 30, and no TOP uses the dialect's noRowLimit text.
        if (offset <= 0) {
            if (!limit_.isEmpty())
                tokens_ << Token{TokenKind::Word, QStringLiteral("LIMIT")} << Token{TokenKind::Number, limit_};
            return;
        }
        const qint64 count = limit_.isEmpty() ? -1 : std::max<qint64>(0, limit_.toLongLong() - offset);
        const QString limit = count < 0 ? QString(dialect_.noRowLimit()) : QString::number(count);
        tokens_ << raw(QStringLiteral("LIMIT %1 OFFSET %2").arg(limit).arg(offset));
    }

    Translation select()
    {
        const qsizetype listStart = afterSelectHead();
        // Only an INTO after the select list counts, so one inside a subquery is not taken.
        const qsizetype into = findTopLevel(tokens_, QLatin1StringView("INTO"), listStart);
        Tokens target;
        if (into >= 0) {
            if (!dialect_.isFileStore())
                refuse(Fault::IntoOnServer);
            // `end` is the index just past the target name, which an optional IN 'file' may
            // follow.
            const qsizetype end = into + 2;
            if (end > tokens_.size() || !isName(tokens_[into + 1]))
                refuse(Fault::TableExpectedAfterInto);
            target = {tokens_[into + 1]};
            qsizetype removeEnd = end;
            if (end + 1 < tokens_.size() && tokens_[end].isWord(QLatin1StringView("IN"))
                && tokens_[end + 1].kind == TokenKind::String) {
                target = qualified(tokens_[into + 1], tokens_[end + 1].text, Attachment::Access::Create);
                removeEnd = end + 2;
            }
            // INTO, the name and any IN 'file' are removed, leaving a plain SELECT.
            tokens_.remove(into, removeEnd - into);
        }
        qualifyFromTables(listStart);
        appendLimit();
        const QString select = render(tokens_, dialect_);
        if (target.isEmpty()) {
            result_.statements.append(select);
            result_.yieldsRows = true;
            return result_;
        }
        // Two steps so that the number of rows copied is the INSERT's count.
        const QString table = render(target, dialect_);
        // The first statement makes an empty table with the select's columns, because WHERE 0
        // takes no row. The second copies the rows, so the last statement's count is the number of
        // rows copied, and yieldsRows stays false.
        result_.statements.append(
            QStringLiteral("CREATE TABLE %1 AS SELECT * FROM (%2) WHERE 0").arg(table, select));
        result_.statements.append(QStringLiteral("INSERT INTO %1 %2").arg(table, select));
        return result_;
    }

    void qualifyInsertTarget()
    {
        // This needs at least INSERT INTO t IN 'file'. Shorter statements or other shapes are left
        // as they are.
        if (tokens_.size() < 5 || !tokens_[1].isWord(QLatin1StringView("INTO")) || !isName(tokens_[2]))
            return;
        if (tokens_[3].isWord(QLatin1StringView("IN")) && tokens_[4].kind == TokenKind::String) {
            const Tokens name = qualified(tokens_[2], tokens_[4].text, Attachment::Access::Write);
            // The name, IN and the file text are replaced by the alias prefix and the table token.
            tokens_.remove(2, 3);
            for (qsizetype k = 0; k < name.size(); ++k)
                tokens_.insert(2 + k, name[k]);
        }
    }

    // "FROM t IN 'file'" (or JOIN t IN 'file') reads t from the other file.
    void qualifyFromTables(qsizetype from)
    {
        // The loop stops once fewer than three tokens follow `i`, so every index read below
        // exists. Each replacement shortens the list by one.
        for (qsizetype i = from; i + 3 < tokens_.size(); ++i) {
            const Token &head = tokens_[i];
            if (!(head.isWord(QLatin1StringView("FROM")) || head.isWord(QLatin1StringView("JOIN"))))
                continue;
            if (!isName(tokens_[i + 1]) || !tokens_[i + 2].isWord(QLatin1StringView("IN"))
                || tokens_[i + 3].kind != TokenKind::String)
                continue;
            const Tokens name = qualified(tokens_[i + 1], tokens_[i + 3].text, Attachment::Access::Read);
            tokens_.remove(i + 1, 3);
            for (qsizetype k = 0; k < name.size(); ++k)
                tokens_.insert(i + 1 + k, name[k]);
        }
    }

    // The same file text reuses its alias, and its access rises to the strongest one asked for, in
    // enum order Read, Write, Create. A new file gets jet_file1, jet_file2 and so on, in the order
    // first met.
    Tokens qualified(const Token &table, const QString &file, Attachment::Access access)
    {
        if (file.trimmed().isEmpty())
            refuse(Fault::FileExpectedAfterIn);
        if (!dialect_.isFileStore())
            refuse(Fault::FileOnServer, file);
        QString alias;
        for (Attachment &a : result_.attachments) {
            if (a.file == file) {
                alias = a.alias;
                a.access = std::max(a.access, access);
            }
        }
        if (alias.isEmpty()) {
            alias = QStringLiteral("jet_file%1").arg(result_.attachments.size() + 1);
            result_.attachments.append({alias, file, access});
        }
        // A Raw "alias." prefix followed by the unchanged table token.
        return {raw(alias + QLatin1Char('.')), table};
    }

    const SqlDialect &dialect_;
    Tokens tokens_;
    QString limit_;
    Translation result_;
};

} // namespace

Translation translate(const QString &statement, const SqlDialect &dialect)
{
    return Translator(statement, dialect).run();
}

QString keySelect(const QString &statement, const SqlDialect &dialect)
{
    // Only Counter, in the statement's own order, with no rows skipped.
    return columnSelect(statement, {QStringLiteral("Counter")}, RowOrder::Kept, 0, dialect);
}

QString columnSelect(const QString &statement, const QStringList &columns, RowOrder order, qint64 offset,
                     const SqlDialect &dialect)
{
    return Translator(statement, dialect).columns(columns, order, offset);
}

} // namespace jet

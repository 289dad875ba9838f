#pragma once

#include "database/DatabaseError.h"

#include <QList>
#include <QString>

class SqlDialect;

// Splits a Jet statement into tokens. String, #date# and [bracket] literals
// are whole tokens, so nothing inside them is ever taken for a keyword,
// an operator or a blank; line feeds, carriage returns and tabs are blanks.
namespace jet {

enum class TokenKind {
    Word,     // keyword or plain name
    Number,
    String,   // text holds the value, quotes and doubled quotes removed
    Date,     // text holds the value as "YYYY-MM-DD HH:MM:SS"
    Bracket,  // text holds the name without the brackets
    Symbol,   // operators and punctuation
    Raw,      // SQL text produced by the translator, written as is
};

struct Token {
    TokenKind kind;
    QString text;

    bool isWord(QLatin1StringView word) const;
    bool isSymbol(QLatin1StringView symbol) const;
};

// Throws DatabaseError on an unterminated literal, an invalid date or a
// character that has no place in a statement.
QList<Token> tokenize(const QString &statement);
// The tokens as `dialect` writes them.
QString render(const QList<Token> &tokens, const SqlDialect &dialect);

// Refuses the statement being read or translated.
[[noreturn]] void refuse(DatabaseError::QueryFault fault, const QString &name = {});

} // namespace jet

/*
 * Turns the text of a report expression into an ExprNode tree. A Lexer cuts the text into numbers,
 * quoted strings, names, angle-bracket references and symbols, and a recursive-descent Parser
 * keeps one token ahead and builds nodes level by level of precedence. Totals such as SUM and
 * COUNT are checked as they are parsed and their band and flags are moved into fields of the node;
 * other calls keep their arguments. Every problem is thrown as ExpressionError with a Russian
 * message, and the parser bounds node count and nesting depth.
 */
#include "report/Expression.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

struct Token {
    enum class Type { End, Number, String, Name, Reference, Symbol };
    Type type = Type::End;
    QString text;    // Name, Symbol, String
    // Set only for Number tokens.
    double number = 0;
    QString dataset; // Reference: <dataset."field"> or <variable>
    QString field;
};

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

class Lexer {
public:
    explicit Lexer(QStringView text) : text_(text) {}

    Token next()
    {
        // Whitespace between tokens is skipped and never part of a token.
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
        Token token;
        // A default Token already has type End, returned once the text is used up.
        if (pos_ >= text_.size())
            return token;
        const QChar c = text_[pos_];
        // A leading dot starts a number only when a digit follows, so ".5" is a number while the
        // dot in "a.b" stays a symbol.
        if (c.isDigit() || (c == QLatin1Char('.') && pos_ + 1 < text_.size() && text_[pos_ + 1].isDigit()))
            return number();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return string(c);
        if (isNameStart(c)) {
            const qsizetype start = pos_;
            while (pos_ < text_.size() && isNamePart(text_[pos_]))
                ++pos_;
            token.type = Token::Type::Name;
            token.text = text_.mid(start, pos_ - start).toString();
            return token;
        }
        // '<' is tried as a reference first; when no reference shape follows, it falls through to
        // "<>", "<=" or a plain '<'.
        if (c == QLatin1Char('<') && reference(token))
            return token;
        // Two-character operators are tried before single ones, so "<=" is one token, not '<' then
        // '='.
        static const char *const pairs[] = {"<>", "<=", ">="};
        for (const char *pair : pairs)
            if (text_.mid(pos_).startsWith(QLatin1String(pair))) {
                pos_ += 2;
                token.type = Token::Type::Symbol;
                token.text = QLatin1String(pair);
                return token;
            }
        if (QStringLiteral("+-*/=<>(),.").contains(c)) {
            ++pos_;
            token.type = Token::Type::Symbol;
            token.text = c;
            return token;
        }
        throw ExpressionError(QStringLiteral("непонятный знак «%1»").arg(c));
    }

private:
    Token number()
    {
        const qsizetype start = pos_;
        while (pos_ < text_.size() && (text_[pos_].isDigit() || text_[pos_] == QLatin1Char('.')))
            ++pos_;
        bool ok = false;
        Token token;
        token.type = Token::Type::Number;
        token.number = text_.mid(start, pos_ - start).toDouble(&ok);
        if (!ok)
            throw ExpressionError(QStringLiteral("неверное число «%1»").arg(text_.mid(start, pos_ - start)));
        return token;
    }

    // Pascal strings in apostrophes, a doubled apostrophe standing for one;
    // quotation marks are taken alike.
    Token string(QChar quote)
    {
        Token token;
        token.type = Token::Type::String;
        ++pos_;
        while (true) {
            if (pos_ >= text_.size())
                throw ExpressionError(QStringLiteral("строка не закрыта"));
            if (text_[pos_] == quote) {
                // A doubled quote inside stands for one: 'It''s' gives It's.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
                    token.text += quote;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return token;
            }
            token.text += text_[pos_++];
        }
    }

    // <Dataset."Field">, <Dataset.Field> or <Variable>; a '<' that opens
    // none of these is the comparison.
    bool reference(Token &token)
    {
        // \G anchors the match at pos_ so it cannot skip ahead. Group 1 is the dataset or variable
        // name, which may hold inner spaces; the lazy match and \s* trim the spaces around it.
        // Group 2 is a quoted field, group 3 a bare one: '< Orders . "Sum" >' gives dataset
        // "Orders" and field "Sum", while "<Total>" gives only a name.
        static const QRegularExpression shape(QStringLiteral(
            "\\G<\\s*([\\w#][\\w# ]*?)\\s*(?:\\.\\s*(?:\"([^\"]*)\"|(\\w+)))?\\s*>"),
                                              QRegularExpression::UseUnicodePropertiesOption);
        const QRegularExpressionMatch match = shape.match(text_, pos_);
        if (!match.hasMatch())
            return false;
        token.type = Token::Type::Reference;
        token.dataset = match.captured(1);
        // Group 2 when the field was quoted, else group 3, which is empty for a bare <Variable>.
        token.field = match.hasCaptured(2) ? match.captured(2) : match.captured(3);
        pos_ = match.capturedEnd();
        return true;
    }

    QStringView text_;
    qsizetype pos_ = 0;
};

bool isWord(const Token &token, const char *word)
{
    // Keywords match whatever their case: "AND", "And" and "and" all count.
    return token.type == Token::Type::Name && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isSymbol(const Token &token, const char *symbol)
{
    return token.type == Token::Type::Symbol && token.text == QLatin1String(symbol);
}

// Designers write a few operators to a memo. A template from elsewhere may
// hold thousands, and both the parser and the evaluator recurse over them, so
// the size and the nesting of one expression have a bound.
constexpr int MaxNodes = 2000;
constexpr int MaxNesting = 64;

// Precedence from loose to tight: or/xor, and, not, comparisons, + -,
// * / div mod, unary minus. Comparisons bind tighter than and/or, so
// "a = 1 and b = 2" reads as the operator means it.
class Parser {
public:
    // Reads the first token at once, so every parsing method starts with the current token already
    // in token_.
    explicit Parser(QStringView text) : lexer_(text) { advance(); }

    std::unique_ptr<ExprNode> parse()
    {
        auto node = orExpression();
        // Anything left over, such as the ')' in "1)", is an error instead of being ignored.
        if (token_.type != Token::Type::End)
            throw ExpressionError(QStringLiteral("лишнее после выражения: «%1»").arg(describe(token_)));
        return node;
    }

private:
    void advance() { token_ = lexer_.next(); }

    std::unique_ptr<ExprNode> makeNode(ExprNode::Kind kind, const QString &name = {})
    {
        // Counts every node built in this parse, including band and flags argument nodes that
        // call() reads and then drops.
        if (++nodes_ > MaxNodes)
            throw ExpressionError(QStringLiteral("выражение слишком длинное (больше %1 частей)").arg(MaxNodes));
        auto node = std::make_unique<ExprNode>();
        node->kind = kind;
        node->name = name;
        return node;
    }

    // Depth guard: the constructor counts one level and throws past MaxNesting, and the destructor
    // gives the level back on each return.
    class Nesting {
    public:
        explicit Nesting(int &depth) : depth_(depth)
        {
            if (++depth_ > MaxNesting)
                throw ExpressionError(QStringLiteral("выражение вложено глубже %1 уровней").arg(MaxNesting));
        }
        ~Nesting() { --depth_; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        int &depth_;
    };

    static QString describe(const Token &token)
    {
        switch (token.type) {
        case Token::Type::Number: return QString::number(token.number);
        case Token::Type::String: return QLatin1Char('\'') + token.text + QLatin1Char('\'');
        // A reference is described by its dataset or variable name alone.
        case Token::Type::Reference: return QLatin1Char('<') + token.dataset + QLatin1Char('>');
        case Token::Type::End: return QStringLiteral("конец");
        default: return token.text;
        }
    }

    std::unique_ptr<ExprNode> binary(const QString &op, std::unique_ptr<ExprNode> left, std::unique_ptr<ExprNode> right)
    {
        auto node = makeNode(ExprNode::Kind::Binary, op);
        node->args.push_back(std::move(left));
        node->args.push_back(std::move(right));
        return node;
    }

    std::unique_ptr<ExprNode> orExpression()
    {
        // Depth is counted on each entry here (the top level, each parenthesis and each call
        // argument) and at each not and unary sign; the binary loops add none, so "1+2+3+…" stays
        // one level deep.
        const Nesting nesting(depth_);
        auto left = andExpression();
        while (isWord(token_, "or") || isWord(token_, "xor")) {
            const QString op = token_.text.toLower();
            advance();
            // The loops build left-associative trees: "a or b xor c" is (a or b) xor c.
            left = binary(op, std::move(left), andExpression());
        }
        return left;
    }

    std::unique_ptr<ExprNode> andExpression()
    {
        auto left = notExpression();
        while (isWord(token_, "and")) {
            advance();
            left = binary(QStringLiteral("and"), std::move(left), notExpression());
        }
        return left;
    }

    std::unique_ptr<ExprNode> notExpression()
    {
        if (isWord(token_, "not")) {
            const Nesting nesting(depth_);
            advance();
            auto node = makeNode(ExprNode::Kind::Unary, QStringLiteral("not"));
            // not recurses into itself, so "not not a" nests; its operand is a comparison, so "not
            // a = b" is not (a = b).
            node->args.push_back(notExpression());
            return node;
        }
        return comparison();
    }

    std::unique_ptr<ExprNode> comparison()
    {
        auto left = additive();
        // At most one comparison per level: in "1 < 2 < 3" the second '<' is left over and parse()
        // rejects it. Order here does not matter, since the lexer already made "<=" one token.
        static const char *const operators[] = {"=", "<>", "<", ">", "<=", ">="};
        for (const char *op : operators)
            if (isSymbol(token_, op)) {
                advance();
                return binary(QLatin1String(op), std::move(left), additive());
            }
        return left;
    }

    std::unique_ptr<ExprNode> additive()
    {
        auto left = multiplicative();
        while (isSymbol(token_, "+") || isSymbol(token_, "-")) {
            const QString op = token_.text;
            advance();
            left = binary(op, std::move(left), multiplicative());
        }
        return left;
    }

    std::unique_ptr<ExprNode> multiplicative()
    {
        auto left = unary();
        while (isSymbol(token_, "*") || isSymbol(token_, "/") || isWord(token_, "div") || isWord(token_, "mod")) {
            // Words are lowered so "DIV" and "div" give the same node name; symbols keep their
            // text.
            const QString op = token_.text.toLower();
            advance();
            left = binary(op, std::move(left), unary());
        }
        return left;
    }

    std::unique_ptr<ExprNode> unary()
    {
        if (isSymbol(token_, "-") || isSymbol(token_, "+")) {
            const Nesting nesting(depth_);
            const QString op = token_.text;
            advance();
            auto node = makeNode(ExprNode::Kind::Unary, op);
            // Signs nest: "--5" gives two unary minus nodes around the constant.
            node->args.push_back(unary());
            return node;
        }
        return primary();
    }

    void expect(const char *symbol)
    {
        if (!isSymbol(token_, symbol))
            throw ExpressionError(QStringLiteral("ожидалось «%1», а стоит «%2»").arg(QLatin1String(symbol), describe(token_)));
        advance();
    }

    std::unique_ptr<ExprNode> primary()
    {
        const Token token = token_;
        switch (token.type) {
        case Token::Type::Number: {
            advance();
            auto node = makeNode(ExprNode::Kind::Constant);
            // A whole number below 1e15 in magnitude becomes a qint64 constant, where the cast
            // stays in range and exact: "12" and "12.0" give qint64 12, while "1.5" stays a
            // double. call() relies on this when it checks a total's flags.
            const bool whole = std::abs(token.number) < 1e15 && token.number == double(qint64(token.number));
            node->constant = whole ? QVariant(qint64(token.number)) : QVariant(token.number);
            return node;
        }
        case Token::Type::String: {
            advance();
            auto node = makeNode(ExprNode::Kind::Constant);
            node->constant = token.text;
            return node;
        }
        case Token::Type::Reference: {
            advance();
            // <Name> without a field is a variable.
            if (token.field.isEmpty())
                return makeNode(ExprNode::Kind::Variable, token.dataset);
            auto node = makeNode(ExprNode::Kind::Field, token.field);
            node->dataset = token.dataset;
            return node;
        }
        case Token::Type::Name: return named();
        case Token::Type::Symbol:
            // Depth for the bracketed expression is counted by orExpression itself.
            if (isSymbol(token, "(")) {
                advance();
                auto node = orExpression();
                expect(")");
                return node;
            }
            break;
        case Token::Type::End: break;
        }
        throw ExpressionError(QStringLiteral("ожидалось значение, а стоит «%1»").arg(describe(token)));
    }

    // A name: a function call, a field written without angle brackets,
    // True/False, or a variable.
    std::unique_ptr<ExprNode> named()
    {
        const QString name = token_.text;
        advance();
        if (isSymbol(token_, "(")) {
            advance();
            std::vector<std::unique_ptr<ExprNode>> args;
            // "f()" gives no arguments; otherwise each comma-separated argument is parsed as a
            // full expression.
            if (!isSymbol(token_, ")")) {
                args.push_back(orExpression());
                while (isSymbol(token_, ",")) {
                    advance();
                    args.push_back(orExpression());
                }
            }
            expect(")");
            return call(name, std::move(args));
        }
        // Orders."Sum" or Orders.Sum written without brackets: the string's unquoted text or the
        // name after the dot becomes the field.
        if (isSymbol(token_, ".")) {
            advance();
            if (token_.type != Token::Type::String && token_.type != Token::Type::Name)
                throw ExpressionError(QStringLiteral("после «%1.» нет имени поля").arg(name));
            auto node = makeNode(ExprNode::Kind::Field, token_.text);
            node->dataset = name;
            advance();
            return node;
        }
        // True and False match in any case and become bool constants.
        if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            auto node = makeNode(ExprNode::Kind::Constant);
            node->constant = name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
            return node;
        }
        // Any other bare name is a variable; this is also how SUM(x, MasterData1) names its band.
        return makeNode(ExprNode::Kind::Variable, name);
    }

    static std::optional<ExprNode::Total> totalNamed(const QString &name)
    {
        static const struct {
            const char *name;
            ExprNode::Total total;
        } totals[] = {{"SUM", ExprNode::Total::Sum}, {"COUNT", ExprNode::Total::Count}, {"AVG", ExprNode::Total::Avg},
                      {"MIN", ExprNode::Total::Min}, {"MAX", ExprNode::Total::Max}};
        for (const auto &entry : totals)
            if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
                return entry.total;
        return std::nullopt;
    }

    // SUM(value[, band[, flags]]), COUNT([band[, flags]]): the band is a
    // band's name, the flags a whole number.
    std::unique_ptr<ExprNode> call(const QString &name, std::vector<std::unique_ptr<ExprNode>> args)
    {
        const std::optional<ExprNode::Total> total = totalNamed(name);
        if (!total) {
            auto node = makeNode(ExprNode::Kind::Call, name);
            node->args = std::move(args);
            return node;
        }
        // Node name in capitals: "sum" and "Sum" both give "SUM".
        auto node = makeNode(ExprNode::Kind::Aggregate, name.toUpper());
        node->total = *total;
        std::size_t next = 0;
        // Each total but COUNT takes its value first; COUNT's first argument, if any, is the band.
        if (*total != ExprNode::Total::Count) {
            if (args.empty())
                throw ExpressionError(QStringLiteral("%1 без значения").arg(name));
            node->args.push_back(std::move(args[next++]));
        }
        if (next < args.size()) {
            // In SUM(<D."Qty">, MasterData1, 1) the value stays in args, MasterData1 goes to band
            // and 1 to flags; the band and flags nodes go away with args.
            const ExprNode &band = *args[next++];
            if (band.kind != ExprNode::Kind::Variable)
                throw ExpressionError(QStringLiteral("%1: вместо имени полосы стоит другое").arg(name));
            node->band = band.name;
        }
        if (next < args.size()) {
            const ExprNode &flags = *args[next++];
            // The flags must be a whole-number literal: "1" passes, while "1.5" is a double and
            // "-1" is a Unary node, so both throw.
            if (flags.kind != ExprNode::Kind::Constant || flags.constant.typeId() != QMetaType::LongLong)
                throw ExpressionError(QStringLiteral("%1: признаки итога не целое число").arg(name));
            node->flags = int(flags.constant.toLongLong());
        }
        if (next < args.size())
            throw ExpressionError(QStringLiteral("%1: лишние параметры").arg(name));
        return node;
    }

    Lexer lexer_;
    Token token_;
    int nodes_ = 0;
    int depth_ = 0;
};

} // namespace

std::unique_ptr<ExprNode> parseExpression(QStringView text)
{
    // Text of only whitespace is rejected before parsing, with its own message.
    if (text.trimmed().isEmpty())
        throw ExpressionError(QStringLiteral("пустое выражение"));
    return Parser(text).parse();
}

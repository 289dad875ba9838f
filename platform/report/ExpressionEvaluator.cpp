/*
 * Evaluates a parsed expression tree against an ExpansionContext and returns a QVariant, or throws
 * ExpressionError. One Evaluator walks the tree recursively: eval dispatches on the node kind to
 * field, variable, unary, binary and call. Value conversion and the operators come from
 * expressionvalues, built-in functions from callFunction, and totals from the context's total
 * callback. A report variable is parsed from its text on every read and evaluated by a nested
 * Evaluator one level deeper. All the evaluators of one evaluate call share a single read counter,
 * so both nesting depth and total reads are bounded.
 */
#include "report/ExpressionEvaluator.h"

#include "report/ExpressionValues.h"

using namespace expressionvalues;

namespace {

// Report variables may refer to each other; a loop among them must end, and
// so must a chain in which each refers to the next many times over, which
// would be read an exponential number of times.
constexpr int MaxVariableDepth = 16;
// Depth alone would not stop fan-out. For example, a chain of ten variables, each naming the next
// one twice, needs 1+2+...+512 = 1023 reads and stops here, even though its depth is only 10.
constexpr int MaxVariableReads = 1000;

// Case-insensitive match against a Latin-1 literal, used for the built-in variable names.
bool isName(const QString &name, const char *wanted)
{
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

class Evaluator {
public:
    // variableReads refers to the counter local to evaluate, so an Evaluator lives only within
    // that call.
    Evaluator(const ExpansionContext &context, int depth, int &variableReads)
        : context_(context), depth_(depth), variableReads_(variableReads)
    {
    }

    QVariant eval(const ExprNode &node)
    {
        switch (node.kind) {
        case ExprNode::Kind::Constant: return node.constant;
        case ExprNode::Kind::Field: return field(node);
        case ExprNode::Kind::Variable: return variable(node.name);
        case ExprNode::Kind::Unary: return unary(node);
        case ExprNode::Kind::Binary: return binary(node);
        case ExprNode::Kind::Call: return call(node);
        case ExprNode::Kind::Aggregate:
            // Totals are not computed here. The caller supplies their current value through
            // context_.total, and without that callback any total is an error.
            if (!context_.total)
                throw ExpressionError(QStringLiteral("итог %1 здесь не считается").arg(node.name));
            return context_.total(node);
        }
        // Reached only when kind holds a value outside the enum; it yields an invalid QVariant.
        return {};
    }

private:
    QVariant field(const ExprNode &node)
    {
        // A missing dataset list and an unknown dataset name both throw. A found dataset decides
        // what an unknown field gives.
        const ReportDataset *dataset = context_.datasets ? context_.datasets->find(node.dataset) : nullptr;
        if (!dataset)
            throw ExpressionError(QStringLiteral("нет набора данных «%1»").arg(node.dataset));
        return dataset->value(node.name);
    }

    QVariant variable(const QString &name)
    {
        // Built-in names are checked first, with or without '#', ignoring case, so a report
        // variable named Page or Date is never reached.
        if (isName(name, "Page#") || isName(name, "Page"))
            return context_.page;
        if (isName(name, "TotalPages#") || isName(name, "TotalPages")) {
            if (!context_.totalPages)
                throw ExpressionError(QStringLiteral("число страниц ещё не известно"));
            return *context_.totalPages;
        }
        if (isName(name, "Date"))
            return context_.printedAt.date();
        if (isName(name, "Time"))
            return context_.printedAt.time();
        // Line is the row number within the data band. Outside a band it is 0 and gives an invalid
        // value rather than 0.
        if (isName(name, "Line#") || isName(name, "Line"))
            return context_.line > 0 ? QVariant(context_.line) : QVariant();
        // The first report variable matching the name, ignoring case, is used.
        if (context_.variables)
            for (const ReportVariable &variable : *context_.variables)
                if (variable.name.compare(name, Qt::CaseInsensitive) == 0)
                    return reportVariable(variable);
        throw ExpressionError(QStringLiteral("неизвестное имя «%1»").arg(name));
    }

    QVariant reportVariable(const ReportVariable &variable)
    {
        // The evaluator at depth 16 refuses, whether or not the chain really loops.
        if (depth_ >= MaxVariableDepth)
            throw ExpressionError(QStringLiteral("переменная «%1» ссылается сама на себя").arg(variable.name));
        // Pre-increment counts this read before the check, so read 1001 is the first to throw.
        if (++variableReads_ > MaxVariableReads)
            throw ExpressionError(QStringLiteral("переменные прочитаны больше %1 раз").arg(MaxVariableReads));
        // A blank variable gives empty text rather than a parse error.
        if (variable.expression.trimmed().isEmpty())
            return QString();
        // Parsed again on each read; no tree is kept between reads.
        const auto parsed = parseExpression(variable.expression);
        return Evaluator(context_, depth_ + 1, variableReads_).eval(*parsed);
    }

    QVariant unary(const ExprNode &node)
    {
        const QVariant value = eval(*node.args[0]);
        // not on a whole number is bitwise (not 5 gives -6); on any other value it is logical
        // through toBool.
        if (node.name == QLatin1String("not"))
            return isWhole(value) ? QVariant(~value.toLongLong()) : QVariant(!toBool(value));
        // Whole numbers stay whole through negated; other values become doubles. Any other
        // operator (unary plus) keeps numbers as they are and converts the rest, so +'3' gives
        // 3.0.
        if (node.name == QLatin1String("-"))
            return isWhole(value) ? negated(value.toLongLong()) : QVariant(-toNumber(value));
        return isNumber(value) ? value : QVariant(toNumber(value));
    }

    QVariant binary(const ExprNode &node)
    {
        const QString &op = node.name;
        const QVariant left = eval(*node.args[0]);
        // Conditions stop at the first operand that decides them, so a test
        // can guard the operand after it.
        if (left.typeId() == QMetaType::Bool) {
            // Short-circuit applies only to a real Bool on the left. A whole number such as 6 and
            // 3 evaluates both sides and goes bitwise in logic.
            if (op == QLatin1String("and") && !left.toBool())
                return false;
            if (op == QLatin1String("or") && left.toBool())
                return true;
        }
        const QVariant right = eval(*node.args[1]);
        if (op == QLatin1String("and") || op == QLatin1String("or") || op == QLatin1String("xor"))
            return logic(op, left, right);
        if (op == QLatin1String("="))
            return compare(left, right) == 0;
        if (op == QLatin1String("<>"))
            return compare(left, right) != 0;
        if (op == QLatin1String("<"))
            return compare(left, right) < 0;
        if (op == QLatin1String(">"))
            return compare(left, right) > 0;
        if (op == QLatin1String("<="))
            return compare(left, right) <= 0;
        if (op == QLatin1String(">="))
            return compare(left, right) >= 0;
        return arithmetic(op, left, right);
    }

    QVariant call(const ExprNode &node)
    {
        // Arguments are evaluated only when a function asks for their index.
        const ArgumentReader arg = [this, &node](std::size_t index) { return eval(*node.args.at(index)); };
        const std::optional<QVariant> result = callFunction(node.name, node.args.size(), arg);
        // nullopt means no function has that name; a wrong argument count throws inside
        // callFunction instead.
        if (!result)
            throw ExpressionError(QStringLiteral("неизвестная функция %1").arg(node.name));
        return *result;
    }

    const ExpansionContext &context_;
    int depth_;
    int &variableReads_;
};

} // namespace

QVariant evaluate(const ExprNode &node, const ExpansionContext &context)
{
    // A fresh counter for each top-level call, so the read limit applies to one evaluation, not to
    // a whole report.
    int variableReads = 0;
    return Evaluator(context, 0, variableReads).eval(node);
}

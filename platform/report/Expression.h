#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

// An expression of a memo, as written between square brackets: constants,
// field references (<Dataset."Field">, Dataset."Field"), variables,
// operators, function calls and totals over a data band.

class ExpressionError : public std::runtime_error {
public:
    explicit ExpressionError(const QString &reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    QString reason() const { return reason_; }

private:
    QString reason_;
};

struct ExprNode {
    enum class Kind { Constant, Field, Variable, Unary, Binary, Call, Aggregate };
    enum class Total { Sum, Count, Avg, Min, Max };
    // Flags of a total, as its third argument sets them.
    enum TotalFlag { CountInvisible = 1, Running = 2 };

    Kind kind = Kind::Constant;
    QVariant constant;
    QString dataset;   // Field
    QString name;      // Field: the field; Variable; Call: the function; Unary/Binary: the operator
    std::vector<std::unique_ptr<ExprNode>> args;
    Total total = Total::Sum; // Aggregate: args[0] is the summed value (none for Count)
    QString band;             // Aggregate: the data band; empty means the page's first one
    int flags = 0;            // Aggregate
};

// Throws ExpressionError when the text is not an expression.
std::unique_ptr<ExprNode> parseExpression(QStringView text);

// Calls visit for every node of the tree, the root first.
template <typename Visit>
void forEachNode(const ExprNode &node, Visit &&visit)
{
    visit(node);
    for (const auto &arg : node.args)
        forEachNode(*arg, visit);
}

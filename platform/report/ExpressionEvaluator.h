#pragma once

#include "report/Expression.h"
#include "report/ReportDataset.h"
#include "report/ReportTemplate.h"

#include <QDateTime>
#include <functional>
#include <optional>

// What an expression may read while a band is placed.
struct ExpansionContext {
    const DatasetList *datasets = nullptr;
    const std::vector<ReportVariable> *variables = nullptr;
    QDateTime printedAt;
    int page = 1;
    int line = 0;
    // Known only once every page is laid out.
    std::optional<int> totalPages;
    // The value a total has at this point of the report; without it a total
    // cannot be evaluated.
    std::function<QVariant(const ExprNode &total)> total;
};

// Throws ExpressionError when the expression cannot be evaluated.
QVariant evaluate(const ExprNode &node, const ExpansionContext &context);

// A built-in function by name (any letter case); args are evaluated on
// demand so IIF reads only the branch it takes.
using ArgumentReader = std::function<QVariant(std::size_t index)>;
std::optional<QVariant> callFunction(const QString &name, std::size_t argCount, const ArgumentReader &arg);

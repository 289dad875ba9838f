#pragma once

#include "report/ExpressionEvaluator.h"
#include "report/ReportTemplate.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// A memo's text split into plain text and the expressions in square
// brackets, parsed once for every row that prints it.
struct CompiledText {
    struct Piece {
        QString literal;                       // printed as it is
        std::shared_ptr<const ExprNode> expression; // or this, evaluated
        QString source;                        // the expression as written
        QString error;                         // why it could not be parsed
        bool totalPages = false;               // the page count alone
    };
    std::vector<Piece> pieces;
    // The page count inside a larger expression needs a finished layout.
    bool countsPagesInside = false;
};

CompiledText compileText(const QString &text);

// The page count is known only after the last page: its places in the text
// are kept so it can be filled in then.
struct ExpandedText {
    QString text;
    QList<int> totalPagesAt;
    // The first expression that failed, and why; it printed empty.
    QString failure;
};

ExpandedText expandText(const CompiledText &text, const DisplayFormat &format, const ExpansionContext &context);
ExpandedText expandText(const QString &text, const DisplayFormat &format, const ExpansionContext &context);
// Inserts the page count at the places expandText left for it.
void fillTotalPages(ExpandedText &expanded, int totalPages);

/*
 * Splits memo text into literal runs and bracketed expressions once, evaluates it for each row,
 * and fills the page count in afterwards. compileText parses each bracket into an expression tree
 * or records its parse error. expandText walks the pieces against a context and formats their
 * values. When the page count stands alone in a bracket and is not yet known, its offsets in the
 * text are kept so fillTotalPages can insert it once the layout is finished.
 */
#include "report/TextExpander.h"

#include "report/ValueFormat.h"

namespace {

bool isTotalPages(const ExprNode &node)
{
    // Both spellings, with and without the trailing '#', name the page count in any letter case.
    return node.kind == ExprNode::Kind::Variable
           && (node.name.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0
               || node.name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0);
}

// The closing bracket of the expression opened at `open`: brackets nest, and
// a bracket inside a quoted string does not count.
qsizetype closingBracket(const QString &text, qsizetype open)
{
    // Depth starts at zero and the '[' at open raises it to one, so "[a[b]c]" closes at its last
    // bracket.
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'')) {
            // Inside quotes nothing counts until the same quote returns; an unclosed quote runs to
            // the end and gives -1.
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']') && --depth == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

CompiledText compileText(const QString &text)
{
    CompiledText out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        const qsizetype close = open < 0 ? -1 : closingBracket(text, open);
        // A '[' with no matching ']' is kept as plain text along with everything after it, so "a
        // [b" prints as written.
        if (open < 0 || close < 0) {
            out.pieces.push_back({text.mid(i), nullptr, {}, {}, false});
            break;
        }
        if (open > i)
            out.pieces.push_back({text.mid(i, open - i), nullptr, {}, {}, false});
        CompiledText::Piece piece;
        piece.source = text.mid(open + 1, close - open - 1);
        try {
            std::shared_ptr<const ExprNode> expression = parseExpression(piece.source);
            // Only a bracket holding nothing but the page count is deferred; one that uses it
            // inside, like [TotalPages+1], only sets countsPagesInside.
            piece.totalPages = isTotalPages(*expression);
            if (!piece.totalPages)
                forEachNode(*expression, [&out](const ExprNode &node) {
                    out.countsPagesInside = out.countsPagesInside || isTotalPages(node);
                });
            piece.expression = std::move(expression);
        } catch (const ExpressionError &error) {
            // A bracket that fails to parse keeps its source and reason and prints nothing;
            // compilation carries on with the rest.
            piece.error = error.reason();
        }
        out.pieces.push_back(std::move(piece));
        i = close + 1;
    }
    return out;
}

ExpandedText expandText(const CompiledText &text, const DisplayFormat &format, const ExpansionContext &context)
{
    ExpandedText out;
    // Only the first failure is kept, even when several pieces fail.
    const auto fail = [&out](const CompiledText::Piece &piece, const QString &reason) {
        if (out.failure.isEmpty())
            out.failure = QStringLiteral("[%1]: %2").arg(piece.source, reason);
    };
    for (const CompiledText::Piece &piece : text.pieces) {
        // A piece with neither an expression nor an error is literal text.
        if (piece.expression == nullptr && piece.error.isEmpty()) {
            out.text += piece.literal;
        } else if (!piece.error.isEmpty()) {
            fail(piece, piece.error);
        } else if (piece.totalPages && !context.totalPages) {
            // The offset is the length of the text so far, where the count would have gone;
            // nothing is added to the text now.
            out.totalPagesAt.append(int(out.text.size()));
        } else {
            try {
                out.text += valueformat::formatValue(evaluate(*piece.expression, context), format);
            } catch (const ExpressionError &error) {
                fail(piece, error.reason());
            }
        }
    }
    return out;
}

ExpandedText expandText(const QString &text, const DisplayFormat &format, const ExpansionContext &context)
{
    return expandText(compileText(text), format, context);
}

void fillTotalPages(ExpandedText &expanded, int totalPages)
{
    const QString count = QString::number(totalPages);
    // Offsets are filled from last to first so inserting the count does not move places still to
    // fill: with offsets 3 and 10 and count "12", inserting at 3 first would push the second place
    // to 12.
    for (auto at = expanded.totalPagesAt.crbegin(); at != expanded.totalPagesAt.crend(); ++at)
        expanded.text.insert(*at, count);
    // Clearing the offsets means a second call inserts nothing.
    expanded.totalPagesAt.clear();
}

#include "report/TextExpander.h"

#include "report/ValueFormat.h"

#include <algorithm>

namespace {

bool isName(QStringView expression, const char *name)
{
    return expression.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QString unquoted(QStringView text)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"'))
        text = text.mid(1, text.size() - 2);
    return text.toString();
}

// A dataset field written as Dataset."Field" or Dataset.Field; anything
// the engine cannot evaluate prints empty.
QString fieldText(QStringView expression, const DisplayFormat &format, const ExpansionContext &context)
{
    const qsizetype dot = expression.indexOf(QLatin1Char('.'));
    if (dot <= 0 || !context.datasets)
        return {};
    const ReportDataset *dataset = context.datasets->find(expression.left(dot).trimmed().toString());
    if (!dataset)
        return {};
    return valueformat::formatValue(dataset->value(unquoted(expression.mid(dot + 1))), format);
}

} // namespace

ExpandedText expandText(const QString &text, const DisplayFormat &format, const ExpansionContext &context)
{
    ExpandedText out;
    out.text.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (open < 0 || close < 0) {
            out.text += QStringView(text).mid(i);
            break;
        }
        out.text += QStringView(text).mid(i, open - i);
        const QStringView expression = QStringView(text).mid(open + 1, close - open - 1).trimmed();
        if (isName(expression, "Page#") || isName(expression, "Page"))
            out.text += QString::number(context.page);
        else if (isName(expression, "TotalPages#") || isName(expression, "TotalPages"))
            out.totalPagesAt.append(int(out.text.size()));
        else if (isName(expression, "Date"))
            out.text += context.printedAt.date().toString(QStringLiteral("dd.MM.yyyy"));
        else if (isName(expression, "Time"))
            out.text += context.printedAt.time().toString(QStringLiteral("HH:mm:ss"));
        else if (isName(expression, "Line#") || isName(expression, "Line"))
            out.text += context.line > 0 ? QString::number(context.line) : QString();
        else
            out.text += fieldText(expression, format, context);
        i = close + 1;
    }
    return out;
}

void fillTotalPages(ExpandedText &expanded, int totalPages)
{
    const QString count = QString::number(totalPages);
    for (auto at = expanded.totalPagesAt.crbegin(); at != expanded.totalPagesAt.crend(); ++at)
        expanded.text.insert(*at, count);
    expanded.totalPagesAt.clear();
}

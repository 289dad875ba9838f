/*
 * Builds the Jet-dialect text of the main list's statement from a FilterState, and rewrites its
 * ORDER BY line for sorting. listStatement puts the ORDER BY after a "\n\r" break so that
 * withOrderBy finds it as a line of its own.
 */
#include "database/ListStatement.h"

#include "database/JetLiteral.h"

namespace {
const QLatin1StringView orderByKeyword("ORDER BY");
} // namespace

QString filterCondition(const FilterState &filter)
{
    QString condition;
    if (filter.dateFilterOn) {
        // The upper bound is midnight after the last day, and inclusive.
        condition += QStringLiteral("(Tests.DateTime>=") + jet::dateLiteral(filter.from)
            + QStringLiteral(") AND (Tests.DateTime<=") + jet::dateLiteral(filter.to.addDays(1)) + QLatin1Char(')');
    }
    // 0 lists every device; any other index, -1 included, filters by the combo's text.
    if (filter.deviceIndex != 0) {
        if (filter.dateFilterOn)
            condition += QStringLiteral(" AND ");
        condition += QStringLiteral("(DeviceID=") + jet::quoted(filter.deviceText) + QLatin1Char(')');
    }
    return condition;
}

QString listCondition(const FilterState &filter)
{
    const QString condition = filterCondition(filter);
    if (condition.isEmpty())
        return QStringLiteral("(SerialNo<>0)");
    return QStringLiteral("(SerialNo<>0) AND ( ") + condition + QStringLiteral(" )");
}

QString listStatement(const FilterState &filter)
{
    // The ORDER BY stands on a line of its own so that sorting can replace it.
    return QStringLiteral("Select * FROM Tests where ") + listCondition(filter) + QStringLiteral("\n\r")
        + orderByKeyword + QStringLiteral(" DeviceID,SerialNo");
}

QString deviceListStatement()
{
    return QStringLiteral("SELECT DISTINCT Tests.DeviceID FROM Tests");
}

QString withOrderBy(const QString &statement, const QString &orderByLine)
{
    qsizetype lineStart = 0;
    // The loop also runs when lineStart equals the size, so an empty last line is looked at; a
    // "\n\r" pair yields an empty line between its two characters, which matches nothing.
    while (lineStart <= statement.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < statement.size() && statement[lineEnd] != QLatin1Char('\n')
               && statement[lineEnd] != QLatin1Char('\r'))
            ++lineEnd;
        const QStringView line = QStringView(statement).mid(lineStart, lineEnd - lineStart);
        if (line.trimmed().startsWith(orderByKeyword, Qt::CaseInsensitive))
            return statement.left(lineStart) + orderByLine + statement.mid(lineEnd);
        lineStart = lineEnd + 1;
    }
    return statement + QStringLiteral("\n\r") + orderByLine;
}

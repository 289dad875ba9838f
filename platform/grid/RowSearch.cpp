/*
 * Decides whether a cell's text matches a find request, and scans rows forward for the first row
 * with a matching cell. Rows are fetched one at a time through a callback, so the scan needs
 * neither a widget nor a database.
 */
#include "grid/RowSearch.h"

#include <algorithm>

bool cellMatches(const QString &cell, const SearchOptions &options)
{
    switch (options.match) {
    case SearchOptions::Match::WholeField: return cell.compare(options.text, options.caseSensitivity) == 0;
    case SearchOptions::Match::FromStart: return cell.startsWith(options.text, options.caseSensitivity);
    case SearchOptions::Match::AnyPart: break;
    }
    // AnyPart, and any value outside the three, ends up as a substring test.
    return cell.contains(options.text, options.caseSensitivity);
}

int findNextRow(int rowCount, int startRow, const std::function<QStringList(int row)> &cellTexts,
                const SearchOptions &options)
{
    // An empty search text never matches, so no row is fetched.
    if (options.text.isEmpty())
        return -1;
    // Starts one past startRow, so a start of -1 or lower begins at row 0 and the start row is
    // never tested again; e.g. startRow 4 with rowCount 10 checks rows 5 to 9.
    for (int row = std::max(0, startRow + 1); row < rowCount; ++row) {
        const QStringList cells = cellTexts(row);
        for (int column = 0; column < cells.size(); ++column) {
            if (options.column >= 0 && column != options.column)
                continue;
            if (cellMatches(cells.at(column), options))
                return row;
        }
    }
    return -1;
}

#include "grid/RowSelection.h"

void RowSelection::set(qint64 bookmark, bool selected)
{
    if (selected)
        bookmarks_.insert(bookmark);
    else
        bookmarks_.remove(bookmark);
}

QList<qint64> RowSelection::inListOrder(int rowCount, const std::function<qint64(int row)> &bookmarkAt) const
{
    QList<qint64> ordered;
    if (bookmarks_.isEmpty())
        return ordered;
    ordered.reserve(bookmarks_.size());
    // One pass over the list keeps this linear even when every row of a huge
    // list is selected.
    for (int row = 0; row < rowCount && ordered.size() < bookmarks_.size(); ++row) {
        const qint64 bookmark = bookmarkAt(row);
        if (bookmarks_.contains(bookmark))
            ordered.append(bookmark);
    }
    return ordered;
}

void RowSelection::keepListed(int rowCount, const std::function<qint64(int row)> &bookmarkAt)
{
    const QList<qint64> listed = inListOrder(rowCount, bookmarkAt);
    bookmarks_ = QSet<qint64>(listed.begin(), listed.end());
}

#pragma once

#include <QList>
#include <QSet>

#include <functional>

// The grid's selected rows, held as bookmarks (Counter values) so they
// survive the list being re-sorted and reopened.
class RowSelection {
public:
    bool contains(qint64 bookmark) const { return bookmarks_.contains(bookmark); }
    void set(qint64 bookmark, bool selected);
    void toggle(qint64 bookmark) { set(bookmark, !contains(bookmark)); }
    void clear() { bookmarks_.clear(); }
    int count() const { return int(bookmarks_.size()); }
    bool isEmpty() const { return bookmarks_.isEmpty(); }

    // The selected bookmarks in the order the list shows them; bookmarks of
    // rows no longer listed are left out.
    QList<qint64> inListOrder(int rowCount, const std::function<qint64(int row)> &bookmarkAt) const;
    // Drops the bookmarks of rows no longer listed.
    void keepListed(int rowCount, const std::function<qint64(int row)> &bookmarkAt);

private:
    QSet<qint64> bookmarks_;
};

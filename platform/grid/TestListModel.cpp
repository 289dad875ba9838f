/*
 * Presents the list query as a table of gridcolumns::Count columns. The model caches only a row
 * count and reads each cell from the query on demand through testRow. The query's dataReset signal
 * resets the model, and rowsAppended adds rows at the end. Colours come from an optional callback
 * called for each cell and role.
 */
#include "grid/TestListModel.h"

#include "database/ListQuery.h"
#include "grid/GridColumns.h"

TestListModel::TestListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TestListModel::setQuery(ListQuery *query)
{
    // The old query is disconnected so its signals no longer touch this model.
    if (query_)
        disconnect(query_, nullptr, this, nullptr);
    query_ = query;
    if (query_) {
        connect(query_, &ListQuery::dataReset, this, &TestListModel::reload);
        connect(query_, &ListQuery::rowsAppended, this, &TestListModel::appendRows);
    }
    reload();
}

void TestListModel::reload()
{
    beginResetModel();
    // A null or closed query shows as an empty table.
    rows_ = query_ && query_->isOpen() ? query_->recordCount() : 0;
    endResetModel();
}

void TestListModel::appendRows(int first, int last)
{
    if (last < first)
        return;
    beginInsertRows({}, first, last);
    // The count is taken afresh from the query between the begin and end calls, so views see the
    // new rows only once they can be read.
    rows_ = query_->recordCount();
    endInsertRows();
}

TestRow TestListModel::testRow(int row) const
{
    return query_ ? query_->row(row) : TestRow();
}

qint64 TestListModel::bookmark(int row) const
{
    return query_->bookmark(row);
}

QStringList TestListModel::cellTexts(int row) const
{
    const TestRow test = testRow(row);
    QStringList cells;
    for (int column = 0; column < gridcolumns::Count; ++column)
        cells.append(gridcolumns::cellText(test, column));
    return cells;
}

int TestListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int TestListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : gridcolumns::Count;
}

QVariant TestListModel::data(const QModelIndex &index, int role) const
{
    // Rows at or past the cached count get no data.
    if (!index.isValid() || index.row() >= rows_)
        return {};
    const TestRow test = testRow(index.row());
    switch (role) {
    case Qt::DisplayRole: return gridcolumns::cellText(test, index.column());
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        if (!cellParams_)
            return {};
        CellParams params;
        // The callback fills both colours; only the one for the asked role is returned.
        cellParams_(test, params);
        const QColor &colour = role == Qt::ForegroundRole ? params.font : params.background;
        // An invalid colour gives an empty value, so the view keeps its own colour.
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default: return {};
    }
}

QVariant TestListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < gridcolumns::Count)
        return gridcolumns::title(section);
    return {};
}

Qt::ItemFlags TestListModel::flags(const QModelIndex &index) const
{
    // Valid cells can be selected but not edited; the grid's own selection handling does not use
    // this.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

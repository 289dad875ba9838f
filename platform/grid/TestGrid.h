#pragma once

#include "database/DatabaseError.h"
#include "database/ListSearch.h"
#include "grid/RowSelection.h"
#include "grid/TestListModel.h"

#include <QTableView>

#include <algorithm>

class FindDialog;
class IndicatorHeader;
class ListQuery;
class QSettings;

// The test list: a read-only table over the list query with selection of
// whole rows by bookmark, deletion, sorting by a click on a title (which
// rewrites the statement's ORDER BY line and reopens the list), a find dialog
// and a column layout that can be stored in the settings.
class TestGrid : public QTableView {
    Q_OBJECT
public:
    explicit TestGrid(QWidget *parent = nullptr);
    ~TestGrid() override;

    void setQuery(ListQuery *query);
    ListQuery *query() const { return model_->query(); }
    TestListModel *listModel() const { return model_; }
    void setCellParamsCallback(CellParamsCallback callback);

    int currentRow() const { return currentIndex().row(); }
    void setCurrentRow(int row);

    // Selected rows, by bookmark; the list order is what printing relies on.
    QList<qint64> selectedBookmarks() const;
    int selectedCount() const { return selection_.count(); }
    bool isRowSelected(int row) const;
    void setRowSelected(int row, bool selected);
    void selectAllRows();
    void clearSelectedRows();

    // Reads the list afresh on its statement (another workplace may have
    // stored tests), keeping the current row and the selection where they
    // are still listed.
    void reopen();

    // One sort marker at a time; -1 when the list is in statement order.
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    // What a click on a column title does: first ascending, then flipping.
    void sortByTitle(int column);
    void clearSortMarkers();

    // Deletes the selected rows, or the current one when none is selected,
    // after the operator confirms.
    void deleteCurrentOrSelected();

    void showFindDialog();
    FindDialog *findDialog() const { return findDialog_; }
    // Moves to the next row after the current one that matches; false (and a
    // message) when there is none.
    bool findNext(const TextSearch &options);

    // Everything of the layout is stored; only column order and widths are
    // read back, a sort marker is not.
    void saveLayout(QSettings &settings, const QString &group) const;
    // How wide the grid must be to show every column without a horizontal
    // scroll bar, a vertical one included.
    int widthShowingAllColumns() const;
    void restoreLayout(QSettings &settings, const QString &group);

signals:
    void rowSelectionChanged();
    // The operator confirmed a deletion; the rows go when the handlers return.
    void rowsAboutToBeDeleted(int count);
    // Sorting, deleting or searching failed in the database; the owner words
    // it for the operator, in a message over `over`.
    void databaseFailed(QWidget *over, const DatabaseError &error);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void changeEvent(QEvent *event) override;

private:
    void followQuery();
    void listReset();
    void indicatorPressed(int row);
    void selectRange(int from, int to);
    void applySortMarker();
    void reopenWithOrderBy(const QString &orderByLine);
    int designWidth(int column) const;
    void fitToFont();

    TestListModel *model_;
    IndicatorHeader *indicator_;
    FindDialog *findDialog_;
    RowSelection selection_;
    int anchorRow_ = -1;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool followingQuery_ = false;
    bool reopening_ = false;
};

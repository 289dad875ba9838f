/*
 * Implements the test list view over TestListModel, with Qt's own selection switched off.
 * Selection lives in RowSelection as a set of bookmarks. The delegate and the indicator header
 * read isRowSelected and currentRow each time they paint, so every selection change repaints both
 * viewports. The current row and the query's 1-based record number are kept in step both ways, and
 * followingQuery_ stops the echo. A title click rewrites the statement's ORDER BY and reopens the
 * query. reopening_ keeps resets during close and open from pruning the selection, which is pruned
 * once the reopen is done.
 */
#include "grid/TestGrid.h"

#include "database/DatabaseError.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"
#include "grid/FindDialog.h"
#include "grid/GridColumns.h"
#include "grid/IndicatorHeader.h"
#include "messages/Messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSettings>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Paints selected rows highlighted whether or not the grid has the focus, and
// the current row in a lighter shade so it stands out from the selection.
class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(TestGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Selection wins over the current-row shade, so a selected current row paints as selected.
        if (grid_->isRowSelected(index.row())) {
            // State_Active makes the highlight paint in the focused colour even when the grid has
            // no focus.
            option->state |= QStyle::State_Selected | QStyle::State_Active;
        } else if (index.row() == grid_->currentRow()) {
            QColor shade = option->palette.color(QPalette::Active, QPalette::Highlight);
            // An alpha of 70 out of 255 is a little over a quarter opaque, so the current row is
            // lighter than a selected one.
            shade.setAlpha(70);
            option->backgroundBrush = shade;
        }
    }

private:
    TestGrid *grid_;
};

// The header draws ascending as a downward arrow; on the desktops the
// program runs on, ascending is the upward one.
class SortMarkerStyle : public QProxyStyle {
public:
    explicit SortMarkerStyle(QObject *owner) { setParent(owner); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
        // Only header arrows that carry a marker are swapped; every other primitive goes to the
        // base style unchanged.
        if (element != PE_IndicatorHeaderArrow || !header || header->sortIndicator == QStyleOptionHeader::None) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QStyleOptionHeader flipped(*header);
        flipped.sortIndicator = header->sortIndicator == QStyleOptionHeader::SortDown ? QStyleOptionHeader::SortUp
                                                                                      : QStyleOptionHeader::SortDown;
        QProxyStyle::drawPrimitive(element, &flipped, painter, widget);
    }
};

// Gives the SortMarker value that saveLayout writes for each column; e.g. column 2 while the list
// is sorted descending by column 2 gives "Descending", and any other column gives "None".
QString sortMarkerText(int column, int sortColumn, Qt::SortOrder order)
{
    if (column != sortColumn)
        return QStringLiteral("None");
    return order == Qt::AscendingOrder ? QStringLiteral("Ascending") : QStringLiteral("Descending");
}

} // namespace

TestGrid::TestGrid(QWidget *parent)
    : QTableView(parent),
      model_(new TestListModel(this)),
      indicator_(new IndicatorHeader(this)),
      findDialog_(new FindDialog(this))
{
    setModel(model_);
    setItemDelegate(new RowDelegate(this));
    setVerticalHeader(indicator_);
    // The header gets callbacks rather than a copy of the state, so each paint reads the live
    // selection and current row.
    indicator_->setRowState([this](int row) { return isRowSelected(row); }, [this] { return currentRow(); });
    connect(indicator_, &QHeaderView::sectionPressed, this, &TestGrid::indicatorPressed);

    // The view selects nothing itself; selection is held by bookmark in selection_, so it follows
    // rows through a re-sort.
    setSelectionMode(QAbstractItemView::NoSelection);
    // A press on a column title would otherwise make the top visible row
    // current (the view selects the column from there) before the click
    // re-sorts the list, and the sort would keep that row instead of the
    // operator's test. With whole-row behaviour the view leaves it alone.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);

    const QFont font = gridcolumns::gridFont();
    setFont(font);
    horizontalHeader()->setFont(font);
    indicator_->setSectionResizeMode(QHeaderView::Fixed);
    indicator_->setMinimumSectionSize(1);

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(true);
    // A column of -1 shows no marker at the start, matching sortColumn_ of -1.
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    titles->setHighlightSections(false);
    titles->setStyle(new SortMarkerStyle(titles));
    titles->setStretchLastSection(false);
    // The design widths are set first; fitToFont afterwards can only widen them.
    for (int column = 0; column < gridcolumns::Count; ++column)
        setColumnWidth(column, designWidth(column));
    fitToFont();
    // Title clicks go to sortByTitle, which reopens the query with a new ORDER BY; applySortMarker
    // then overrides the header's own marker flip.
    connect(titles, &QHeaderView::sectionClicked, this, &TestGrid::sortByTitle);
    connect(findDialog_, &FindDialog::findNext, this, &TestGrid::findNext);
}

TestGrid::~TestGrid() = default;

// Rows one line high and columns wide enough for their titles and values in
// the grid's font; a column the operator widened keeps its width.
void TestGrid::fitToFont()
{
    horizontalHeader()->setFont(font());
    // Four pixels of padding over the font height; e.g. a font 16 pixels high gives rows 20 pixels
    // high.
    indicator_->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    for (int column = 0; column < gridcolumns::Count; ++column)
        setColumnWidth(column, std::max(columnWidth(column), designWidth(column)));
}

void TestGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // Runs after the base handler so the new font is already in place when widths are measured.
    if (event->type() == QEvent::FontChange)
        fitToFont();
}

int TestGrid::widthShowingAllColumns() const
{
    // Counts both sides of the frame, the indicator column and a vertical scroll bar, then adds
    // every column's width.
    int width = 2 * frameWidth() + indicator_->sizeHint().width()
                + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    for (int column = 0; column < gridcolumns::Count; ++column)
        width += columnWidth(column);
    return width;
}

void TestGrid::setQuery(ListQuery *query)
{
    // Drops only this grid's connections, so the old query stops driving the grid.
    if (ListQuery *old = model_->query())
        disconnect(old, nullptr, this, nullptr);
    model_->setQuery(query);
    // Bookmarks belong to the old query and mean nothing in the new one.
    selection_.clear();
    if (query) {
        // Connected after the model so the model has reloaded when these run.
        connect(query, &ListQuery::dataReset, this, &TestGrid::listReset);
        connect(query, &ListQuery::afterScroll, this, &TestGrid::followQuery);
    }
    // Also runs for a null query: the row count is then 0, so the anchor is reset and followQuery
    // returns at once.
    listReset();
}

void TestGrid::setCellParamsCallback(CellParamsCallback callback)
{
    model_->setCellParamsCallback(std::move(callback));
    viewport()->update();
}

void TestGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    // Keeps the column the cursor is in, or column 0 when there is no current index.
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(model_->index(row, column));
    scrollTo(currentIndex());
}

QList<qint64> TestGrid::selectedBookmarks() const
{
    return selection_.inListOrder(model_->rowCount(), [this](int row) { return model_->bookmark(row); });
}

bool TestGrid::isRowSelected(int row) const
{
    // The empty test comes first, so painting reads no bookmarks while nothing is selected.
    return !selection_.isEmpty() && row >= 0 && row < model_->rowCount() && selection_.contains(model_->bookmark(row));
}

void TestGrid::setRowSelected(int row, bool selected)
{
    // Returns without a repaint or signal when the row is out of range or already in the asked
    // state.
    if (row < 0 || row >= model_->rowCount() || isRowSelected(row) == selected)
        return;
    selection_.set(model_->bookmark(row), selected);
    viewport()->update();
    indicator_->viewport()->update();
    emit rowSelectionChanged();
}

void TestGrid::selectAllRows()
{
    // With no rows the range is 0 to -1, which selectRange drops without emitting.
    selectRange(0, model_->rowCount() - 1);
}

void TestGrid::clearSelectedRows()
{
    if (selection_.isEmpty())
        return;
    selection_.clear();
    viewport()->update();
    indicator_->viewport()->update();
    emit rowSelectionChanged();
}

void TestGrid::selectRange(int from, int to)
{
    // E.g. from 7 and to 3 with 5 rows: swapped to 3..7, then clipped to 3..4.
    if (from > to)
        std::swap(from, to);
    from = std::max(0, from);
    to = std::min(to, model_->rowCount() - 1);
    if (from > to)
        return;
    // Only adds rows, so rows already selected outside the range stay selected.
    for (int row = from; row <= to; ++row)
        selection_.set(model_->bookmark(row), true);
    viewport()->update();
    indicator_->viewport()->update();
    emit rowSelectionChanged();
}

void TestGrid::indicatorPressed(int row)
{
    setRowSelected(row, !isRowSelected(row));
    setCurrentRow(row);
    anchorRow_ = row;
}

void TestGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base handler runs first, so the pressed cell is current before the selection changes.
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    const int row = index.row();
    // Ctrl toggles the row and moves the anchor. Shift selects from the anchor to the row. A plain
    // click, or Shift with no anchor, clears the selection and sets the anchor.
    if (event->modifiers() & Qt::ControlModifier) {
        setRowSelected(row, !isRowSelected(row));
        anchorRow_ = row;
    } else if ((event->modifiers() & Qt::ShiftModifier) && anchorRow_ >= 0) {
        selectRange(anchorRow_, row);
    } else {
        clearSelectedRows();
        anchorRow_ = row;
    }
}

void TestGrid::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // These shortcuts are handled before the base class, so the view never acts on them.
    if (ctrl && event->key() == Qt::Key_Delete) {
        deleteCurrentOrSelected();
        return;
    }
    if (ctrl && event->key() == Qt::Key_A) {
        selectAllRows();
        return;
    }
    if (ctrl && event->key() == Qt::Key_F) {
        showFindDialog();
        return;
    }
    const int before = currentRow();
    QTableView::keyPressEvent(event);
    // Shift with a cursor key extends the selection from where it started.
    const bool moved = currentRow() != before && currentRow() >= 0;
    if (moved && (event->modifiers() & Qt::ShiftModifier)) {
        // E.g. no anchor, row 3 current, Shift+Down: the anchor becomes 3 and rows 3 to 4 are
        // selected. With no row current before, the anchor is 0.
        if (anchorRow_ < 0)
            anchorRow_ = std::max(0, before);
        selectRange(anchorRow_, currentRow());
    } else if (moved) {
        anchorRow_ = currentRow();
    }
}

void TestGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Both viewports repaint because the delegate and the header both draw the current row.
    if (current.row() != previous.row()) {
        viewport()->update();
        indicator_->viewport()->update();
    }
    ListQuery *query = model_->query();
    // When followQuery caused this change, the query already stands on this record, so nothing is
    // written back.
    if (followingQuery_ || !query || !query->isOpen() || !current.isValid())
        return;
    // Rows count from 0 and record numbers from 1, so row r is record r + 1.
    if (query->recNo() != current.row() + 1)
        query->setRecNo(current.row() + 1);
}

void TestGrid::followQuery()
{
    ListQuery *query = model_->query();
    if (!query || query->controlsDisabled() || !query->isOpen())
        return;
    const int row = query->recNo() - 1;
    // Out-of-range and unchanged rows are ignored; e.g. record 1 is row 0, and it is skipped when
    // row 0 is already current.
    if (row < 0 || row >= model_->rowCount() || row == currentRow())
        return;
    followingQuery_ = true;
    setCurrentRow(row);
    followingQuery_ = false;
}

void TestGrid::listReset()
{
    // Skipped while reopen runs; reopen calls listReset itself once reopening_ is cleared.
    if (!reopening_) {
        selection_.keepListed(model_->rowCount(), [this](int row) { return model_->bookmark(row); });
        emit rowSelectionChanged();
    }
    // An anchor past the new end would select rows that no longer exist, so it is dropped.
    if (anchorRow_ >= model_->rowCount())
        anchorRow_ = -1;
    followQuery();
}

void TestGrid::sortByTitle(int column)
{
    if (column < 0 || column >= gridcolumns::Count)
        return;
    // E.g. first click on column 2 sorts ascending, a second click descending, a third ascending
    // again, and a click on column 3 starts ascending.
    sortOrder_ = (column == sortColumn_ && sortOrder_ == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = column;
    applySortMarker();
    // The column's field name goes into the line, with " DESC" added for descending.
    QString line = QStringLiteral("ORDER BY ") + gridcolumns::field(column);
    if (sortOrder_ == Qt::DescendingOrder)
        line += QStringLiteral(" DESC");
    reopenWithOrderBy(line);
}

void TestGrid::clearSortMarkers()
{
    sortColumn_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    applySortMarker();
}

void TestGrid::applySortMarker()
{
    // The header flips its own marker on a click; ours is the one that counts.
    horizontalHeader()->setSortIndicator(sortColumn_, sortOrder_);
}

void TestGrid::reopenWithOrderBy(const QString &orderByLine)
{
    if (ListQuery *query = model_->query()) {
        query->setStatement(withOrderBy(query->statement(), orderByLine));
        reopen();
    }
}

void TestGrid::reopen()
{
    ListQuery *query = model_->query();
    if (!query)
        return;
    const int row = currentRow();
    // The current bookmark is taken before closing, since row numbers can change after the reopen;
    // -1 when there is no valid current row.
    const qint64 current = row >= 0 && row < model_->rowCount() ? model_->bookmark(row) : -1;
    reopening_ = true;
    try {
        query->close();
        query->open();
        // The query goes to the old record only if it is still listed.
        if (current >= 0 && query->indexOfBookmark(current) >= 0)
            query->gotoBookmark(current);
    } catch (const DatabaseError &error) {
        // On failure the flag is still cleared and listReset still runs, so the grid matches what
        // the query now holds before the error is reported.
        reopening_ = false;
        listReset();
        emit databaseFailed(this, error);
        return;
    }
    reopening_ = false;
    // Rows another workplace deleted leave the selection.
    listReset();
}

void TestGrid::deleteCurrentOrSelected()
{
    ListQuery *query = model_->query();
    if (!query || !query->isOpen() || model_->rowCount() == 0)
        return;
    // Selected rows take precedence; the current row is deleted only when nothing is selected.
    QList<qint64> doomed = selectedBookmarks();
    const int row = currentRow();
    if (doomed.isEmpty()) {
        if (row < 0)
            return;
        doomed.append(model_->bookmark(row));
    }
    QString question = QStringLiteral("Удалить выбранные записи (%1)?").arg(doomed.size());
    if (doomed.size() == 1) {
        // Naming the test lets the operator see which one is about to go.
        const TestRow test = model_->testRow(query->indexOfBookmark(doomed.first()));
        question = QStringLiteral("Удалить запись %1 № %2?").arg(test.deviceId).arg(test.serialNo);
    }
    const messages::Answer answer = messages::show(
        this, {question, QStringLiteral("Подтверждение"), messages::Icon::Question, messages::Buttons::YesNo});
    if (answer != messages::Answer::Yes)
        return;
    // Emitted before deleteRows, so handlers still see the rows.
    emit rowsAboutToBeDeleted(int(doomed.size()));
    try {
        query->deleteRows(doomed);
    } catch (const DatabaseError &error) {
        emit databaseFailed(this, error);
        return;
    }
    // Only after deletion succeeds are the deleted bookmarks removed from the selection; a failure
    // leaves the selection as it was.
    for (qint64 bookmark : std::as_const(doomed))
        selection_.set(bookmark, false);
    emit rowSelectionChanged();
}

void TestGrid::showFindDialog()
{
    findDialog_->reset();
    findDialog_->exec();
    setFocus();
}

bool TestGrid::findNext(const TextSearch &options)
{
    // Messages and the progress window go over the find dialog while it is open, else over the
    // grid.
    QWidget *owner = findDialog_->isVisible() ? static_cast<QWidget *>(findDialog_) : this;
    ListQuery *list = query();
    if (!list)
        return false;
    // The search is one query over the whole list. Should it take a while, a
    // progress window that can stop it shows, so the program never looks hung.
    QProgressDialog progress(QStringLiteral("Поиск «%1»…").arg(options.text), QStringLiteral("Остановить"), 0, 0, owner);
    progress.setWindowTitle(QStringLiteral("Поиск"));
    progress.setWindowModality(Qt::WindowModal);
    // The window appears only after 500 ms, so quick searches show nothing.
    progress.setMinimumDuration(500);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const KeepSearching keepSearching = [&] {
        // Events are processed at most once every 50 ms, so the callback stays cheap however often
        // the search calls it.
        if (sinceEvents.elapsed() < 50)
            return true;
        sinceEvents.restart();
        // Until the window is up and modal, input must wait: it could
        // reach the list while its query runs.
        QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                             : QEventLoop::ExcludeUserInputEvents);
        // Returns false to stop the search once Stop is pressed.
        return !progress.wasCanceled();
    };
    std::optional<int> found;
    try {
        found = list->findNext(currentRow(), options, keepSearching);
    } catch (const DatabaseError &error) {
        emit databaseFailed(owner, error);
        return false;
    }
    // An empty result returns false with no message; a negative one means nothing matched, and the
    // operator is told.
    if (!found)
        return false;
    if (*found < 0) {
        messages::show(owner, {QStringLiteral("Текст «%1» не найден.").arg(options.text), QStringLiteral("Поиск"),
                               messages::Icon::Information, messages::Buttons::Ok});
        return false;
    }
    setCurrentRow(*found);
    return true;
}

// The design widths were measured in a font that is rarely installed; where
// the face that stands in for it is wider, a column grows so that its title
// and its widest value are not cut off.
int TestGrid::designWidth(int column) const
{
    const gridcolumns::Definition &definition = gridcolumns::definition(column);
    // A column is at least its design width and wide enough for its title.
    int width = std::max(definition.width, horizontalHeader()->sectionSizeHint(column));
    const QString widest = QString::fromUtf8(definition.widestValue);
    if (!widest.isEmpty()) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = widest;
        const int gridLine = showGrid() ? 1 : 0;
        // Measures a cell that shows the widest value in the current style, plus one pixel for the
        // grid line when lines are shown.
        width = std::max(width, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() + gridLine);
    }
    return width;
}

void TestGrid::saveLayout(QSettings &settings, const QString &group) const
{
    settings.beginGroup(group);
    for (int column = 0; column < gridcolumns::Count; ++column) {
        settings.beginGroup(gridcolumns::field(column));
        // Values are written as strings; restoreLayout reads them back through toString().toInt.
        settings.setValue(QStringLiteral("Index"), QString::number(horizontalHeader()->visualIndex(column)));
        settings.setValue(QStringLiteral("Width"), QString::number(columnWidth(column)));
        settings.setValue(QStringLiteral("Visible"), isColumnHidden(column) ? QStringLiteral("0") : QStringLiteral("1"));
        // Visibility and the sort marker are written here, but restoreLayout reads neither.
        settings.setValue(QStringLiteral("SortMarker"), sortMarkerText(column, sortColumn_, sortOrder_));
        settings.endGroup();
    }
    settings.endGroup();
}

void TestGrid::restoreLayout(QSettings &settings, const QString &group)
{
    struct Stored {
        int position;
        int column;
    };
    QList<Stored> order;
    settings.beginGroup(group);
    for (int column = 0; column < gridcolumns::Count; ++column) {
        settings.beginGroup(gridcolumns::field(column));
        bool ok = false;
        const int width = settings.value(QStringLiteral("Width")).toString().toInt(&ok);
        // A missing, non-numeric or zero width leaves the column as it is.
        if (ok && width > 0)
            setColumnWidth(column, width);
        const int position = settings.value(QStringLiteral("Index")).toString().toInt(&ok);
        // Positions that are missing or outside 0 to Count-1 are skipped, and that column keeps
        // its place.
        if (ok && position >= 0 && position < gridcolumns::Count)
            order.append({position, column});
        settings.endGroup();
    }
    settings.endGroup();
    // The sort is stable, so two columns stored at the same position keep field order. Moves then
    // go from the leftmost target rightward.
    std::stable_sort(order.begin(), order.end(), [](const Stored &a, const Stored &b) { return a.position < b.position; });
    QHeaderView *titles = horizontalHeader();
    for (const Stored &stored : std::as_const(order))
        titles->moveSection(titles->visualIndex(stored.column), std::min(stored.position, gridcolumns::Count - 1));
}

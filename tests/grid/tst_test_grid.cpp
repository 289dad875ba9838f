/*
 * Drives a TestGrid bound to a real ListQuery over a temporary database with four stored tests,
 * and checks what it shows, how it sizes columns and rows, and how it follows and moves the
 * query's current record. It also covers selection, deletion, sorting, search and saved layouts.
 * init builds the chain of directory, database, query and grid for every test, and cleanup tears
 * it down. The private helpers read the grid's model, click cells, count rows straight from the
 * file, and read the sort arrow from the header's pixels. Dialog answers and messages go through
 * testsupport::MessageRecorder, so no test blocks on a message box.
 */
#include "DatabaseFixture.h"
#include "TestSupport.h"

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/ScratchQuery.h"
#include "grid/FindDialog.h"
#include "grid/GridColumns.h"
#include "grid/TestGrid.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QSettings>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>

// The grid over a real list query on a temporary database.
class TestTestGrid : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so each test starts from the same four rows with the list's
    // first row current.
    void init();
    // Destroys in the reverse order of init: the grid holds a raw pointer to the query, the query
    // refers to the database, and the database file lives in the directory.
    void cleanup();
    void showsColumnsAndRows();
    void rowHeightIsOneLinePlusFour();
    void columnsFitTitleAndValues_data();
    void columnsFitTitleAndValues();
    void instrumentColumnFitsTheWidestNumber_data();
    void instrumentColumnFitsTheWidestNumber();
    void currentRowFollowsTheQueryBothWays();
    void selectionByClicksAndIndicator();
    void selectedBookmarksInListOrder();
    void deletion_data();
    void deletion();
    void titleClickSortsThroughOrderBy();
    void findMovesToTheNextMatch_data();
    void findMovesToTheNextMatch();
    void layoutRestoresOrderAndWidthsOnly();

private:
    // Rows as "device/test number" in list order, read from model columns 0 and 1, so order checks
    // compare one string per row.
    QStringList listedDeviceSerials() const;
    // Counts rows through a separate ScratchQuery rather than the grid's model, so it sees the
    // file itself and not what the list still holds.
    int rowsInFile();
    // Clicks the centre of the row's column 1 cell on the viewport, with the given modifiers, as a
    // user would.
    void clickCell(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool sortArrowPointsUp(int column) const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<ListQuery> query_;
    std::unique_ptr<TestGrid> grid_;
};

// The fixture rows are listed in the order 200/2, 100/7, 100/3, 200/1, but the statement orders by
// DeviceID and SerialNo, so the grid lists 100-A391/3, 100-A391/7, 200-A391/1, 200-A391/2.
void TestTestGrid::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    const QString path = dir_->filePath(QStringLiteral("prom.mdb"));
    // Stored out of list order so the list's own ordering shows.
    dbfixture::create(path, {
                             dbfixture::row("200-A391", 2, dbfixture::at(2024, 3, 1, 9), 1, "0.300"),
                             dbfixture::row("100-A391", 7, dbfixture::at(2024, 3, 2, 9), 0),
                             dbfixture::row("100-A391", 3, dbfixture::at(2024, 3, 3, 9), 4, "", "Отказ"),
                             dbfixture::row("200-A391", 1, dbfixture::at(2024, 2, 28, 9), 0),
                         });
    database_ = std::make_unique<Database>(path);
    database_->open();
    query_ = std::make_unique<ListQuery>(*database_);
    // The "\n\r" before ORDER BY is part of the statement, and the sorting test expects it kept
    // when the ORDER BY part is replaced.
    query_->setStatement(QStringLiteral("Select * FROM Tests where (SerialNo<>0)\n\rORDER BY DeviceID,SerialNo"));
    query_->open();
    grid_ = std::make_unique<TestGrid>();
    grid_->setQuery(query_.get());
    grid_->resize(600, 300);
    grid_->show();
    // Fails init if the window is never exposed, since geometry, clicks and the header grab need a
    // shown widget.
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
}

void TestTestGrid::cleanup()
{
    grid_.reset();
    query_.reset();
    database_.reset();
    dir_.reset();
}

QStringList TestTestGrid::listedDeviceSerials() const
{
    QStringList listed;
    const QAbstractItemModel *model = grid_->model();
    for (int row = 0; row < model->rowCount(); ++row)
        listed << model->index(row, 0).data().toString() + '/' + model->index(row, 1).data().toString();
    return listed;
}

int TestTestGrid::rowsInFile()
{
    ScratchQuery scratch(*database_);
    return scratch.open(QStringLiteral("SELECT Counter FROM Tests")).size();
}

void TestTestGrid::clickCell(int row, Qt::KeyboardModifiers modifiers)
{
    const QRect cell = grid_->visualRect(grid_->model()->index(row, 1));
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, modifiers, cell.center());
}

// The marker is the rightmost patch of ink in its title (the text stands to
// its left); an arrow standing on its base has more ink in its lower half.
bool TestTestGrid::sortArrowPointsUp(int column) const
{
    // The header is grabbed as an image. The section is inset by 2 pixels on the top and left and
    // 3 on the right and bottom so that its border lines do not count as ink.
    QHeaderView *titles = grid_->horizontalHeader();
    const QImage image = titles->viewport()->grab().toImage();
    // Inside the section's border lines.
    const QRect section = QRect(titles->sectionViewportPosition(column), 0, titles->sectionSize(column), titles->height())
                              .adjusted(2, 2, -3, -3);
    // The section's bottom-left inner pixel is taken as background, and a pixel is ink when its
    // gray level differs from it by 60 or more.
    const QRgb background = image.pixel(section.left(), section.bottom());
    const auto isInk = [&](int x, int y) { return std::abs(qGray(image.pixel(x, y)) - qGray(background)) >= 60; };
    const auto columnHasInk = [&](int x) {
        for (int y = section.top(); y <= section.bottom(); ++y) {
            if (isInk(x, y))
                return true;
        }
        return false;
    };
    // Walks left from the right edge to the first pixel column with ink, then widens left while
    // the neighbouring column also has ink. That contiguous span is the marker.
    int right = section.right();
    while (right > section.left() && !columnHasInk(right))
        --right;
    int left = right;
    while (left > section.left() && columnHasInk(left - 1))
        --left;
    // Holds one entry per ink pixel in the span, not one per row, so a wide base weighs more than
    // a narrow tip.
    QList<int> inkRows;
    for (int y = section.top(); y <= section.bottom(); ++y) {
        for (int x = left; x <= right; ++x) {
            if (isInk(x, y))
                inkRows.append(y);
        }
    }
    if (inkRows.isEmpty())
        QTest::qFail("no sort marker drawn", __FILE__, __LINE__);
    // The midpoint lies between the first and last inked rows. For ink on rows 10 to 14 it is
    // 12.0; row 12 counts toward neither half, and more pixels below 12 means an upward-pointing
    // arrow.
    const double middle = (inkRows.first() + inkRows.last()) / 2.0;
    const auto upper = std::count_if(inkRows.begin(), inkRows.end(), [&](int y) { return y < middle; });
    const auto lower = std::count_if(inkRows.begin(), inkRows.end(), [&](int y) { return y > middle; });
    return lower > upper;
}

void TestTestGrid::showsColumnsAndRows()
{
    const QAbstractItemModel *model = grid_->model();
    QCOMPARE(model->columnCount(), 5);
    const QStringList titles = {"Зав. №", "№ теста", "Дата/Время", "Результат", "Режим"};
    // The design widths. Each column must keep its width exactly unless the title or some value
    // needs more room in the current font, and then it must be wider.
    const QList<int> widths = {75, 67, 85, 73, 98};
    for (int column = 0; column < 5; ++column) {
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), titles.at(column));
        // A column only grows past its design width when the font needs it.
        int needed = grid_->horizontalHeader()->sectionSizeHint(column);
        for (int row = 0; row < model->rowCount(); ++row)
            needed = std::max(needed, grid_->sizeHintForIndex(model->index(row, column)).width() + 1);
        // A column whose texts come from a known set is sized for the widest.
        const QString widest = QString::fromUtf8(gridcolumns::definition(column).widestValue);
        if (!widest.isEmpty()) {
            // The widest known text is measured with the focus-frame margin plus 1 on each side
            // and 1 more pixel for the grid line.
            const int margin = grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_.get()) + 1;
            needed = std::max(needed, QFontMetrics(grid_->font()).horizontalAdvance(widest) + 2 * margin + 1);
        }
        if (needed <= widths.at(column))
            QCOMPARE(grid_->columnWidth(column), widths.at(column));
        else
            QVERIFY(grid_->columnWidth(column) > widths.at(column));
    }
    QCOMPARE(listedDeviceSerials(), (QStringList{"100-A391/3", "100-A391/7", "200-A391/1", "200-A391/2"}));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("03.03.2024 09:00:00"));
    QVERIFY(grid_->font().bold());
    QCOMPARE(grid_->font().pointSize(), 8);
    // Cells are not editable, both through the model's flags and through the view's edit triggers.
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    QCOMPARE(grid_->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestTestGrid::rowHeightIsOneLinePlusFour()
{
    // With a font 13 pixels high, the expected height is 17.
    QCOMPARE(grid_->rowHeight(0), QFontMetrics(grid_->font()).height() + 4);
}

// Each row appends a test 200-A391/9 with the given moment and mode text and checks one column
// against it. The last two rows use the widest date the row names and the longest mode text.
void TestTestGrid::columnsFitTitleAndValues_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("mode");
    const QString plain = QStringLiteral("Авто");
    QTest::newRow("device") << int(gridcolumns::DeviceID) << dbfixture::at(2024, 3, 1, 9) << plain;
    QTest::newRow("test number") << int(gridcolumns::SerialNo) << dbfixture::at(2024, 3, 1, 9) << plain;
    QTest::newRow("wide date and time") << int(gridcolumns::DateTime) << dbfixture::at(2028, 12, 28, 20, 58, 48) << plain;
    QTest::newRow("result") << int(gridcolumns::AlcoholContent) << dbfixture::at(2024, 3, 1, 9) << plain;
    QTest::newRow("mode") << int(gridcolumns::TestMode) << dbfixture::at(2024, 3, 1, 9) << plain;
    QTest::newRow("longest mode text") << int(gridcolumns::TestMode) << dbfixture::at(2024, 3, 1, 9)
                                       << QStringLiteral("Попыток выдоха: [8]");
}

// Nothing the design layout shows is cut off with an ellipsis in the font the
// grid actually got, whatever face stands in for the design one.
void TestTestGrid::columnsFitTitleAndValues()
{
    QFETCH(int, column);
    QFETCH(QDateTime, when);
    QFETCH(QString, mode);
    // The appended row is found by its "200-A391/9" key and not by position, because the list's
    // own ordering decides where it lands.
    query_->append(dbfixture::row(QStringLiteral("200-A391"), 9, when, 0, QStringLiteral("0.888"), mode));
    const QStringList listed = listedDeviceSerials();
    const int row = int(listed.indexOf(QStringLiteral("200-A391/9")));
    QVERIFY(row >= 0);
    const QModelIndex cell = grid_->model()->index(row, column);
    QCOMPARE(grid_->model()->index(row, gridcolumns::DateTime).data().toString(),
             when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    // One pixel of every column goes to the grid line.
    const int valueWidth = grid_->sizeHintForIndex(cell).width() + 1;
    QVERIFY2(valueWidth <= grid_->columnWidth(column),
             qPrintable(QStringLiteral("%1 > %2").arg(valueWidth).arg(grid_->columnWidth(column))));
    QVERIFY2(grid_->horizontalHeader()->sectionSizeHint(column) <= grid_->columnWidth(column),
             qPrintable(QStringLiteral("%1 > %2").arg(grid_->horizontalHeader()->sectionSizeHint(column)).arg(grid_->columnWidth(column))));
    const QFontMetrics metrics(grid_->font());
    // The text must be strictly narrower than the cell's visual rectangle, so that it is drawn
    // whole rather than elided.
    QVERIFY(metrics.horizontalAdvance(cell.data().toString()) < grid_->visualRect(cell).width());
}

void TestTestGrid::instrumentColumnFitsTheWidestNumber_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    // Twelve rows, three faces at 8 to 11 points, all bold as in the design font.
    for (const char *family : {"DejaVu Sans", "Liberation Sans", "Noto Sans"}) {
        for (int points : {8, 9, 10, 11})
            QTest::addRow("%s %d pt", family, points) << QString::fromLatin1(family) << points;
    }
}

// Whatever face stands in for the design font, the widest instrument number
// and the column's title are shown whole.
void TestTestGrid::instrumentColumnFitsTheWidestNumber()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    // A face that is not installed is skipped rather than failed, because Qt would substitute
    // another face and the row would test nothing new.
    if (!QFontDatabase::families().contains(family))
        QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
    QFont font(family, points);
    font.setBold(true);
    grid_->setFont(font);
    const int margin = grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_.get()) + 1;
    // The room for text is the column width minus the focus-frame margin plus 1 on each side.
    // "99999-A391" is the widest instrument number checked.
    const int cell = grid_->columnWidth(gridcolumns::DeviceID) - 2 * margin;
    const int needed = QFontMetrics(font).horizontalAdvance(QStringLiteral("99999-A391"));
    QVERIFY2(cell >= needed, qPrintable(QStringLiteral("cell %1, number %2").arg(cell).arg(needed)));
    QVERIFY(grid_->columnWidth(gridcolumns::DeviceID) >= grid_->horizontalHeader()->sectionSizeHint(gridcolumns::DeviceID));
    // The row height follows the new font with the same rule of one line plus 4.
    QCOMPARE(grid_->rowHeight(0), QFontMetrics(font).height() + 4);
}

// recNo counts from 1 and the grid's rows from 0, so record 3 is row 2 and clicking row 1 makes
// record 2 current.
void TestTestGrid::currentRowFollowsTheQueryBothWays()
{
    QCOMPARE(grid_->currentRow(), 0);
    query_->setRecNo(3);
    QCOMPARE(grid_->currentRow(), 2);
    clickCell(1);
    QCOMPARE(query_->recNo(), 2);
    QTest::keyClick(grid_.get(), Qt::Key_Down);
    QCOMPARE(query_->recNo(), 3);
}

// Ctrl-clicks toggle single rows. The spy needs only one signal per change, so it checks for at
// least two.
void TestTestGrid::selectionByClicksAndIndicator()
{
    QSignalSpy changed(grid_.get(), &TestGrid::rowSelectionChanged);
    clickCell(0, Qt::ControlModifier);
    clickCell(2, Qt::ControlModifier);
    QCOMPARE(grid_->selectedCount(), 2);
    QVERIFY(grid_->isRowSelected(0) && grid_->isRowSelected(2));
    QVERIFY(changed.count() >= 2);

    clickCell(2, Qt::ControlModifier);
    QCOMPARE(grid_->selectedCount(), 1);

    // Shift adds the rows from the last clicked one to this one.
    clickCell(3, Qt::ShiftModifier);
    QCOMPARE(grid_->selectedCount(), 3);
    QVERIFY(grid_->isRowSelected(0) && grid_->isRowSelected(2) && grid_->isRowSelected(3));

    // A plain click clears the selection and only moves the current row.
    clickCell(1);
    QCOMPARE(grid_->selectedCount(), 0);
    QCOMPARE(grid_->currentRow(), 1);

    // The check box in the indicator column toggles its row.
    QHeaderView *indicator = grid_->verticalHeader();
    // Aims at the centre of row 3's section in the vertical header, where the check box is drawn.
    const QPoint box(indicator->width() / 2, indicator->sectionViewportPosition(3) + indicator->sectionSize(3) / 2);
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {}, box);
    QVERIFY(grid_->isRowSelected(3));
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {}, box);
    QVERIFY(!grid_->isRowSelected(3));

    // Shift with the cursor keys selects from the row where it began.
    clickCell(1);
    QTest::keyClick(grid_.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid_.get(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(grid_->selectedCount(), 3);
    QVERIFY(grid_->isRowSelected(1) && grid_->isRowSelected(2) && grid_->isRowSelected(3));
    // Moving up without Shift keeps the selection made with Shift, so the count stays at 3.
    QTest::keyClick(grid_.get(), Qt::Key_Up);
    QCOMPARE(grid_->selectedCount(), 3);

    QTest::keyClick(grid_.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(grid_->selectedCount(), 4);
}

// Rows are selected in the order 3, 0, 2, but the bookmarks come back in list order, 0, 2, 3.
void TestTestGrid::selectedBookmarksInListOrder()
{
    grid_->setRowSelected(3, true);
    grid_->setRowSelected(0, true);
    grid_->setRowSelected(2, true);
    QCOMPARE(grid_->selectedBookmarks(), (QList<qint64>{query_->bookmark(0), query_->bookmark(2), query_->bookmark(3)}));
    // Sorting reopens the list; the bookmarks stay selected and come out in
    // the new order.
    const qint64 first = query_->bookmark(0);
    // After sorting by SerialNo the list is 200/1, 200/2, 100/3, 100/7. The selected 100/3, 200/1
    // and 200/2 now sit at rows 2, 0 and 1, so the first bookmark returned is row 0's.
    grid_->sortByTitle(gridcolumns::SerialNo);
    QCOMPARE(grid_->selectedCount(), 3);
    QCOMPARE(grid_->selectedBookmarks().size(), 3);
    QVERIFY(grid_->selectedBookmarks().contains(first));
    QCOMPARE(grid_->selectedBookmarks().first(), query_->bookmark(0));
}

// setRecNo(2) makes 100-A391/7 (row 1) current. With no selection the current row is deleted. With
// one selected row, that row is deleted even when it is not current. With several, the question
// gives their count. A refusal changes nothing and keeps the selection.
void TestTestGrid::deletion_data()
{
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QString>("question");
    QTest::newRow("current row, confirmed") << QList<int>{} << true
                                            << QStringList{"100-A391/3", "200-A391/1", "200-A391/2"}
                                            << QStringLiteral("Удалить запись 100-A391 № 7?");
    QTest::newRow("current row, refused") << QList<int>{} << false
                                          << QStringList{"100-A391/3", "100-A391/7", "200-A391/1", "200-A391/2"}
                                          << QStringLiteral("Удалить запись 100-A391 № 7?");
    QTest::newRow("one selected row, not the current one") << QList<int>{3} << true
                                                           << QStringList{"100-A391/3", "100-A391/7", "200-A391/1"}
                                                           << QStringLiteral("Удалить запись 200-A391 № 2?");
    QTest::newRow("selected rows, not the current one") << QList<int>{0, 3} << true
                                                        << QStringList{"100-A391/7", "200-A391/1"}
                                                        << QStringLiteral("Удалить выбранные записи (2)?");
    QTest::newRow("selected rows, refused") << QList<int>{0, 3} << false
                                            << QStringList{"100-A391/3", "100-A391/7", "200-A391/1", "200-A391/2"}
                                            << QStringLiteral("Удалить выбранные записи (2)?");
}

void TestTestGrid::deletion()
{
    QFETCH(QList<int>, selectedRows);
    QFETCH(bool, confirm);
    QFETCH(QStringList, remaining);
    QFETCH(QString, question);
    testsupport::MessageRecorder recorder;
    // The recorder answers the one question the deletion is expected to ask, so no dialog waits
    // for input.
    recorder.queueAnswer(confirm ? messages::Answer::Yes : messages::Answer::No);
    query_->setRecNo(2);
    for (int row : selectedRows)
        grid_->setRowSelected(row, true);

    // Ctrl+Delete is the key that starts a deletion from the grid.
    QTest::keyClick(grid_.get(), Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages().first().text, question);
    QCOMPARE(recorder.messages().first().buttons, messages::Buttons::YesNo);
    QCOMPARE(listedDeviceSerials(), remaining);
    // Gone from the file at once, not only from the list.
    QCOMPARE(rowsInFile(), int(remaining.size()));
    // A confirmed deletion empties the selection; a refused one leaves every selected row
    // selected.
    QCOMPARE(grid_->selectedCount(), confirm ? 0 : int(selectedRows.size()));
}

void TestTestGrid::titleClickSortsThroughOrderBy()
{
    QHeaderView *titles = grid_->horizontalHeader();
    const auto clickTitle = [&](int column) {
        // Clicks 10 pixels inside the title's left edge, clear of the sort marker, which is drawn
        // at the right.
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + 10, titles->height() / 2));
    };

    clickTitle(gridcolumns::SerialNo);
    // Sorting keeps the statement's WHERE part and replaces only what follows "\n\rORDER BY".
    QVERIFY(query_->statement().endsWith(QStringLiteral("\n\rORDER BY SerialNo")));
    QVERIFY(query_->statement().startsWith(QStringLiteral("Select * FROM Tests where (SerialNo<>0)")));
    // Ascending by test number gives 1, 2, 3, 7, whatever the device.
    QCOMPARE(listedDeviceSerials(), (QStringList{"200-A391/1", "200-A391/2", "100-A391/3", "100-A391/7"}));
    QCOMPARE(titles->sortIndicatorSection(), int(gridcolumns::SerialNo));
    QCOMPARE(titles->sortIndicatorOrder(), Qt::AscendingOrder);
    QVERIFY2(sortArrowPointsUp(gridcolumns::SerialNo), "ascending is drawn as an upward arrow");

    // A second click on the same title flips the order to descending and adds DESC.
    clickTitle(gridcolumns::SerialNo);
    QVERIFY(query_->statement().endsWith(QStringLiteral("\n\rORDER BY SerialNo DESC")));
    QCOMPARE(listedDeviceSerials(), (QStringList{"100-A391/7", "100-A391/3", "200-A391/2", "200-A391/1"}));
    QCOMPARE(titles->sortIndicatorOrder(), Qt::DescendingOrder);
    QVERIFY2(!sortArrowPointsUp(gridcolumns::SerialNo), "descending is drawn as a downward arrow");

    // Another title: one marker at a time, ascending first.
    clickTitle(gridcolumns::DateTime);
    QVERIFY(query_->statement().endsWith(QStringLiteral("\n\rORDER BY DateTime")));
    QCOMPARE(grid_->sortColumn(), int(gridcolumns::DateTime));
    // Ascending by moment gives 28 Feb (200/1), 1 Mar (200/2), 2 Mar (100/7) and 3 Mar (100/3).
    QCOMPARE(listedDeviceSerials(), (QStringList{"200-A391/1", "200-A391/2", "100-A391/7", "100-A391/3"}));

    grid_->clearSortMarkers();
    QCOMPARE(grid_->sortColumn(), -1);
    QCOMPARE(titles->sortIndicatorSection(), -1);
}

// The search starts from row 0 and looks only at rows after the current one. "200-" finds row 2,
// then row 3, then nothing. "02.03.2024" matches the date shown for row 1, and "0.300" matches the
// result shown for row 3.
void TestTestGrid::findMovesToTheNextMatch_data()
{
    // Listed: 100-A391/3, 100-A391/7, 200-A391/1, 200-A391/2.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("first, next, then none") << QStringLiteral("200-") << QList<int>{2, 3};
    QTest::newRow("date as shown") << QStringLiteral("02.03.2024") << QList<int>{1};
    QTest::newRow("result as shown") << QStringLiteral("0.300") << QList<int>{3};
    QTest::newRow("nothing") << QStringLiteral("300-") << QList<int>{};
}

void TestTestGrid::findMovesToTheNextMatch()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, rows);
    testsupport::MessageRecorder recorder;
    TextSearch options;
    options.text = text;
    for (int row : rows) {
        QVERIFY(grid_->findNext(options));
        QCOMPARE(grid_->currentRow(), row);
        // The grid moves the query with it, so record number is row plus 1.
        QCOMPARE(query_->recNo(), row + 1);
    }
    const int last = grid_->currentRow();
    // A failed search leaves the current row where it was and reports exactly one "not found"
    // message that contains the text.
    QVERIFY(!grid_->findNext(options));
    QCOMPARE(grid_->currentRow(), last);
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages().first().text, QStringLiteral("Текст «%1» не найден.").arg(text));

    // The dialog starts with an empty text each time and is modal.
    grid_->findDialog()->textEdit()->setText(QStringLiteral("old"));
    // A zero-length timer fires only once showFindDialog's modal loop runs. It checks the dialog,
    // searches, then rejects the dialog so that showFindDialog returns.
    QTimer::singleShot(0, grid_->findDialog(), [this] {
        QVERIFY(grid_->findDialog()->isModal());
        QCOMPARE(grid_->findDialog()->textEdit()->text(), QString());
        // The fixture stores "Отказ", so lower-case "отказ" matches only if case is ignored. The
        // match is in row 0, which lies at or above every row the search can leave current, so the
        // search reports "not found".
        grid_->findDialog()->textEdit()->setText(QStringLiteral("отказ"));
        grid_->findDialog()->findNextButton()->click();
        grid_->findDialog()->reject();
    });
    grid_->showFindDialog();
    // The only refusal is in the first row, at or above the current one.
    QCOMPARE(recorder.messages().size(), 2);
    QVERIFY(recorder.messages().last().text.contains(QStringLiteral("отказ")));
    QCOMPARE(grid_->currentRow(), last);
}

void TestTestGrid::layoutRestoresOrderAndWidthsOnly()
{
    QTemporaryDir settingsDir;
    QSettings settings(settingsDir.filePath(QStringLiteral("grid.ini")), QSettings::IniFormat);
    // Moves TestMode from the last position to the first, which shifts DeviceID, SerialNo,
    // DateTime and AlcoholContent to visual positions 1 to 4.
    grid_->horizontalHeader()->moveSection(grid_->horizontalHeader()->visualIndex(gridcolumns::TestMode), 0);
    grid_->setColumnWidth(gridcolumns::DeviceID, 140);
    grid_->sortByTitle(gridcolumns::SerialNo);
    grid_->saveLayout(settings, QStringLiteral("TestsDBGridEh"));
    settings.sync();
    // Values are stored as text under "<key>/<column name>/<item>", such as "140" for a width and
    // "Ascending" for a sort marker.
    QCOMPARE(settings.value(QStringLiteral("TestsDBGridEh/DeviceID/Width")).toString(), QStringLiteral("140"));
    QCOMPARE(settings.value(QStringLiteral("TestsDBGridEh/SerialNo/SortMarker")).toString(), QStringLiteral("Ascending"));

    TestGrid restored;
    // The restore applies order and widths, but not the saved sort marker, so sortColumn stays -1.
    restored.restoreLayout(settings, QStringLiteral("TestsDBGridEh"));
    QCOMPARE(restored.horizontalHeader()->visualIndex(gridcolumns::TestMode), 0);
    QCOMPARE(restored.horizontalHeader()->visualIndex(gridcolumns::DeviceID), 1);
    QCOMPARE(restored.horizontalHeader()->visualIndex(gridcolumns::AlcoholContent), 4);
    QCOMPARE(restored.columnWidth(gridcolumns::DeviceID), 140);
    QCOMPARE(restored.columnWidth(gridcolumns::SerialNo), grid_->columnWidth(gridcolumns::SerialNo));
    QCOMPARE(restored.sortColumn(), -1);

    // Values that are not numbers leave the design layout.
    settings.setValue(QStringLiteral("TestsDBGridEh/SerialNo/Width"), QStringLiteral("wide"));
    settings.setValue(QStringLiteral("TestsDBGridEh/SerialNo/Index"), QStringLiteral("x"));
    TestGrid other;
    other.restoreLayout(settings, QStringLiteral("TestsDBGridEh"));
    QCOMPARE(other.columnWidth(gridcolumns::SerialNo), grid_->columnWidth(gridcolumns::SerialNo));
    QCOMPARE(other.columnWidth(gridcolumns::DeviceID), 140);
}

PROMILOG_TEST_MAIN(TestTestGrid)
#include "tst_test_grid.moc"

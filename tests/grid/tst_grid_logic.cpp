/*
 * Checks RowSelection and gridcolumns without any widget. Selection is kept by bookmark and read
 * back in the order rows are listed, through a lookup from row to bookmark. Each column's cell
 * text, title and width come from gridcolumns for a single TestRow.
 */
#include "TestSupport.h"

#include "grid/GridColumns.h"
#include "grid/RowSelection.h"

#include <QApplication>

// The grid's plain logic: selection by bookmark and the cells' texts, all
// without a widget.
class TestGridLogic : public QObject {
    Q_OBJECT
private slots:
    void selectionInListOrder_data();
    void selectionInListOrder();
    void keepListedDropsVanishedRows();
    void cellTexts();
};

namespace {
// Bookmarks of a list that shows Counter values out of numeric order, as a
// list sorted by instrument does.
const QList<qint64> listed = {40, 7, 19, 3, 25};
// The row-to-bookmark lookup handed to RowSelection; row must lie within listed.
qint64 listedAt(int row)
{
    return listed.at(row);
}
} // namespace

void TestGridLogic::selectionInListOrder_data()
{
    QTest::addColumn<QList<qint64>>("selected");
    QTest::addColumn<QList<qint64>>("expected");
    QTest::newRow("none") << QList<qint64>{} << QList<qint64>{};
    // The order of selecting does not matter; the output follows listed, so 40 comes before 19 and
    // 19 before 3.
    QTest::newRow("selected backwards come out in list order") << QList<qint64>{3, 19, 40} << QList<qint64>{40, 19, 3};
    QTest::newRow("every row") << QList<qint64>{25, 3, 19, 7, 40} << listed;
    // 99 belongs to no listed row, so it is left out.
    QTest::newRow("bookmark no longer listed is left out") << QList<qint64>{99, 7} << QList<qint64>{7};
}

void TestGridLogic::selectionInListOrder()
{
    QFETCH(QList<qint64>, selected);
    QFETCH(QList<qint64>, expected);
    RowSelection selection;
    for (qint64 bookmark : selected)
        selection.set(bookmark, true);
    QCOMPARE(selection.inListOrder(int(listed.size()), listedAt), expected);
}

void TestGridLogic::keepListedDropsVanishedRows()
{
    RowSelection selection;
    selection.set(7, true);
    selection.set(99, true);
    // Toggling 3 twice leaves it unselected, so the count stays 2.
    selection.toggle(3);
    selection.toggle(3);
    QCOMPARE(selection.count(), 2);
    // Removes 99, which no listed row carries, and keeps 7.
    selection.keepListed(int(listed.size()), listedAt);
    QCOMPARE(selection.count(), 1);
    QVERIFY(selection.contains(7));
    QVERIFY(!selection.contains(99));
}

void TestGridLogic::cellTexts()
{
    TestRow test;
    test.deviceId = QStringLiteral("12'3-A391");
    test.serialNo = 42;
    test.dateTime = WallClock(QDate(2016, 5, 2), QTime(7, 8, 9));
    test.alcoholContent = QStringLiteral("0.125");
    test.testMode = QStringLiteral("Авто");
    // One text per column in order. The date reads dd.MM.yyyy hh:mm:ss and the apostrophe is kept
    // as it is.
    const QStringList expected = {"12'3-A391", "42", "02.05.2016 07:08:09", "0.125", "Авто"};
    for (int column = 0; column < gridcolumns::Count; ++column)
        QCOMPARE(gridcolumns::cellText(test, column), expected.at(column));
    // A WallClock with no date shows as an empty cell.
    test.dateTime = WallClock();
    QCOMPARE(gridcolumns::cellText(test, gridcolumns::DateTime), QString());
    QCOMPARE(gridcolumns::title(gridcolumns::DateTime), QStringLiteral("Дата/Время"));
    QCOMPARE(gridcolumns::definition(gridcolumns::TestMode).width, 98);
}

PROMILOG_TEST_MAIN(TestGridLogic)
#include "tst_grid_logic.moc"

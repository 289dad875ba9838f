/*
 * Drives ListQuery against small .mdb database files built by dbfixture. Each test opens a
 * Database, sets a statement made by listStatement from a FilterState and calls open, then checks
 * rows, bookmarks, the 1-based cursor and the signals the list emits. Tests that only read share
 * the file built once in initTestCase. Tests that append, delete or insert use a numbered copy or
 * a file of their own, so their writes never reach that shared file. ListReader and findNext are
 * each checked against row(), which serves as the reference for what the list holds.
 */
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/ListQuery.h"
#include "database/ListReader.h"
#include "database/ListStatement.h"
#include "database/ScratchQuery.h"

#include "DatabaseFixture.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QSqlRecord>
#include <QTemporaryDir>

using dbfixture::row;

// Each slot builds its own Database and ListQuery, so no list state carries over from one test to
// the next; only the files in dir_ and the copy counter are shared.
class TestListQuery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsInOrderAndFilter_data();
    void listsInOrderAndFilter();
    void readsFieldsAndNulls();
    void readsAcrossBlocks();
    void readerGivesWhatRowGives_data();
    void readerGivesWhatRowGives();
    void findNext_data();
    void findNext();
    void findStopsWhenAsked();
    void emptyList();
    void cursorAndBookmarks();
    void appendReachesTheFileAtOnce();
    void disabledControlsHoldBackViews();
    void deleteRowsFromFileAndList();
    void badStatementLeavesListClosed();
    void opensTheDatabaseWhenNeeded();

private:
    QString freshCopy();
    // Holds every file the tests create; QTemporaryDir removes it, with its contents, when the
    // test object is destroyed.
    QTemporaryDir dir_;
    // Seven-row file written once by initTestCase; read-only tests open it directly, and freshCopy
    // copies it for tests that write.
    QString source_;
    // Bumped by freshCopy and by the tests that name their own files, so each file name in a run
    // gets a distinct number.
    int copies_ = 0;
};

namespace {
// A null device maps to deviceIndex 0, which gives no instrument condition; any other text maps to
// index 1, which filters on that text. The default dates span 12 to 18 May 2016.
FilterState filter(bool dateOn, const QString &device, QDate from = {2016, 5, 12}, QDate to = {2016, 5, 18})
{
    FilterState f;
    f.dateFilterOn = dateOn;
    f.from = from;
    f.to = to;
    f.deviceIndex = device.isNull() ? 0 : 1;
    f.deviceText = device;
    return f;
}

// A thousand tests stored out of list order, so that Counter order and list
// order differ.
void createMany(const QString &path)
{
    QList<TestRow> rows;
    for (int i = 0; i < 1000; ++i) {
        // 617 shares no factor with 1000, so as i runs from 0 to 999, serial takes every value
        // from 1 to 1000 exactly once, in scrambled order: i=0 gives 1, i=1 gives 618, i=2 gives
        // 236. No serial is 0, so every row passes the list statement.
        const int serial = (i * 617) % 1000 + 1;
        // Device is serial%3+1 (1-, 2- or 3-A391), the time is 1 January 2015 plus serial hours,
        // and the fourth value is serial%7, which readsAcrossBlocks checks as the result code.
        rows << row(QStringLiteral("%1-A391").arg(serial % 3 + 1), serial,
                    QDateTime(QDate(2015, 1, 1), QTime(0, 0)).addSecs(serial * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    serial % 7);
    }
    dbfixture::createWith(path, rows);
}

// Renders the list as device/serial strings, reading each row by index up to recordCount, so one
// comparison covers both order and membership.
QStringList listed(ListQuery &list)
{
    QStringList out;
    for (int i = 0; i < list.recordCount(); ++i) {
        const TestRow r = list.row(i);
        out << QStringLiteral("%1/%2").arg(r.deviceId).arg(r.serialNo);
    }
    return out;
}
} // namespace

void TestListQuery::initTestCase()
{
    source_ = dir_.filePath(QStringLiteral("source.mdb"));
    // The rows sit on the filter's edges: test number 0, the last second before the first day,
    // exactly midnight after the last day and one second past it, plus an instrument name that
    // contains an apostrophe.
    dbfixture::createWith(source_, {
        row(QStringLiteral("200-A391"), 2, QStringLiteral("2016-05-12 00:00:00")),
        row(QStringLiteral("123-A391"), 7, QStringLiteral("2016-05-19 00:00:00"), 1),
        row(QStringLiteral("123-A391"), 3, QStringLiteral("2016-05-11 23:59:59"), 4),
        row(QStringLiteral("123-A391"), 0, QStringLiteral("2016-05-15 10:00:00")),
        row(QStringLiteral("12'3-A391"), 1, QStringLiteral("2016-05-15 10:00:00"), 5),
        row(QStringLiteral("123-A391"), 5, QStringLiteral("2016-05-19 00:00:01"), 2),
        row(QStringLiteral("200-A391"), 1, QStringLiteral("2016-05-18 23:59:59"), 6),
    });
}

QString TestListQuery::freshCopy()
{
    const QString path = dir_.filePath(QStringLiteral("copy%1.mdb").arg(++copies_));
    // Tests that change rows work on such a copy, so the shared source keeps its seven rows for
    // the rest of the run.
    QFile::copy(source_, path);
    return path;
}

void TestListQuery::listsInOrderAndFilter_data()
{
    QTest::addColumn<FilterState>("filter");
    QTest::addColumn<QStringList>("expected");
    // Rows sort by DeviceID, then SerialNo. The apostrophe name comes ahead of 123-A391, and
    // 123-A391/0 is absent because of the SerialNo<>0 test.
    QTest::newRow("all, no dates: instrument then test number, test 0 left out")
        << filter(false, {})
        << QStringList{"12'3-A391/1", "123-A391/3", "123-A391/5", "123-A391/7", "200-A391/1", "200-A391/2"};
    // For 12 to 18 May, the upper bound is midnight on the 19th, inclusive. So 123-A391/7 at
    // 2016-05-19 00:00:00 stays, while 123-A391/5 one second later and 123-A391/3 at 23:59:59 on
    // the 11th drop out.
    QTest::newRow("dates: inclusive midnight after the last day, nothing before the first")
        << filter(true, {}) << QStringList{"12'3-A391/1", "123-A391/7", "200-A391/1", "200-A391/2"};
    QTest::newRow("instrument") << filter(false, QStringLiteral("200-A391")) << QStringList{"200-A391/1", "200-A391/2"};
    QTest::newRow("instrument with an apostrophe")
        << filter(true, QStringLiteral("12'3-A391")) << QStringList{"12'3-A391/1"};
    // The lower-case name still lists both 200-A391 rows, so the DeviceID match ignores letter
    // case.
    QTest::newRow("instrument in other letter case") << filter(false, QStringLiteral("200-a391"))
                                                    << QStringList{"200-A391/1", "200-A391/2"};
    // Swapped dates give an empty list rather than an error.
    QTest::newRow("upper date before lower")
        << filter(true, {}, QDate(2016, 5, 18), QDate(2016, 5, 12)) << QStringList{};
}

void TestListQuery::listsInOrderAndFilter()
{
    QFETCH(FilterState, filter);
    QFETCH(QStringList, expected);
    Database db(source_);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(filter));
    list.open();
    QCOMPARE(listed(list), expected);
    QCOMPARE(list.recordCount(), expected.size());
    // recNo is 1-based: an open list with rows sits on its first row, and an empty one reports -1.
    QCOMPARE(list.recNo(), expected.isEmpty() ? -1 : 1);
}

void TestListQuery::readsFieldsAndNulls()
{
    const QString path = freshCopy();
    // The raw insert sets only DeviceID, SerialNo and DateTime, leaving the other columns null to
    // show how row() reads them.
    dbfixture::execRaw(path, {QStringLiteral("INSERT INTO Tests (DeviceID, SerialNo, DateTime) VALUES ('9-A391', 4, "
                                             "'2016-06-01 09:05:07')")});
    Database db(path);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(filter(false, QStringLiteral("9-A391"))));
    list.open();
    QCOMPARE(list.recordCount(), 1);
    const TestRow nulls = list.row(0);
    // A null result code reads as 0, while the text fields stay null instead of becoming empty
    // strings.
    QCOMPARE(nulls.resultCode, 0);
    QVERIFY(nulls.alcoholContent.isNull());
    QVERIFY(nulls.testMode.isNull());
    QCOMPARE(nulls.dateTime, WallClock(QDate(2016, 6, 1), QTime(9, 5, 7)));
    // A listed row's Counter is the same value that bookmark returns for its index.
    QCOMPARE(nulls.counter, list.bookmark(0));

    // Setting a new statement and calling open again reloads the same ListQuery.
    list.setStatement(listStatement(filter(false, QStringLiteral("12'3-A391"))));
    list.open();
    const TestRow full = list.row(0);
    QCOMPARE(full.deviceId, QStringLiteral("12'3-A391"));
    QCOMPARE(full.serialNo, 1);
    QCOMPARE(full.resultCode, 5);
    QCOMPARE(full.alcoholContent, QStringLiteral("0.000"));
    QCOMPARE(full.testMode, QStringLiteral("Авто"));
    QCOMPARE(full.dateTime.toShownText(), QStringLiteral("15.05.2016 10:00:00"));
    // Indexes outside the list on either side give a row whose counter is 0 instead of failing.
    QCOMPARE(list.row(1).counter, 0);
    QCOMPARE(list.row(-1).counter, 0);
}

void TestListQuery::readsAcrossBlocks()
{
    const QString path = dir_.filePath(QStringLiteral("many.mdb"));
    createMany(path);
    Database db(path);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(filter(false, {})));
    list.open();
    QCOMPARE(list.recordCount(), 1000);
    // Read backwards and forwards, jumping between blocks, so cache reuse
    // and eviction are both exercised.
    QList<int> order;
    // Starts at 999 and steps back by 7 down to 5, then runs forward over every index.
    for (int i = 999; i >= 0; i -= 7)
        order << i;
    for (int i = 0; i < 1000; ++i)
        order << i;
    for (int i : order) {
        const TestRow r = list.row(i);
        QCOMPARE(r.counter, list.bookmark(i));
        // Result code and device are recomputed from the serial, so a row mixing fields from
        // different records would fail here.
        QCOMPARE(r.resultCode, r.serialNo % 7);
        QCOMPARE(r.deviceId, QStringLiteral("%1-A391").arg(r.serialNo % 3 + 1));
        // Each row must sort strictly after the one before it, by device then serial, even though
        // Counter order was scrambled.
        if (i > 0) {
            const TestRow before = list.row(i - 1);
            QVERIFY(before.deviceId < r.deviceId || (before.deviceId == r.deviceId && before.serialNo < r.serialNo));
        }
    }
}

void TestListQuery::readerGivesWhatRowGives_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("indexes");
    // In every case the indexes run up to the last listed row; reader.row(recordCount) is checked
    // separately at the end.
    const QList<int> all = testsupport::range(0, 999);
    QTest::newRow("whole list, over several runs") << QString() << all;
    QTest::newRow("from the middle, then back and on")
        << QString() << testsupport::range(500, 700) + QList<int>{3, 650} + testsupport::range(701, 999);
    // The appended row sorts first in the statement but stands last in the
    // list, so statement and snapshot part at once.
    QTest::newRow("row appended since the list opened") << QStringLiteral("append") << testsupport::range(0, 1000);
    // Ten rows go, leaving 990: both ends, the neighbouring pairs 63/64, 200/201 and 998/999, and
    // single rows in between.
    QTest::newRow("rows deleted") << QStringLiteral("delete") << testsupport::range(0, 989);
}

void TestListQuery::readerGivesWhatRowGives()
{
    QFETCH(QString, change);
    QFETCH(QList<int>, indexes);
    const QString path = dir_.filePath(QStringLiteral("reader%1.mdb").arg(++copies_));
    createMany(path);
    Database db(path);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(filter(false, {})));
    list.open();
    // The change happens before the reader is built, so the reader must follow what the list holds
    // now, not what the statement would return from the file.
    if (change == QLatin1String("append"))
        list.append(row(QStringLiteral("0-A391"), 1, QStringLiteral("2016-01-01 00:00:00"), 3, QStringLiteral("0,450")));
    if (change == QLatin1String("delete"))
        list.deleteRows({list.bookmark(0), list.bookmark(63), list.bookmark(64), list.bookmark(200), list.bookmark(201),
                         list.bookmark(500), list.bookmark(700), list.bookmark(998), list.bookmark(999), list.bookmark(5)});
    ListReader reader(list);
    for (int i : indexes) {
        const TestRow expected = list.row(i);
        const TestRow read = reader.row(i);
        // Ensures each index falls inside the list, so two empty rows cannot pass as equal.
        QVERIFY(expected.counter != 0);
        QCOMPARE(read.counter, expected.counter);
        QCOMPARE(read.deviceId, expected.deviceId);
        QCOMPARE(read.serialNo, expected.serialNo);
        QCOMPARE(read.dateTime, expected.dateTime);
        QCOMPARE(read.alcoholContent, expected.alcoholContent);
        QCOMPARE(read.resultCode, expected.resultCode);
        QCOMPARE(read.testMode, expected.testMode);
    }
    // One past the end yields counter 0 from the reader, as it does from row().
    QCOMPARE(reader.row(list.recordCount()).counter, 0);
}

void TestListQuery::findNext_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("match");
    QTest::addColumn<bool>("caseSensitive");
    // Index the search begins after; -1 starts before row 0.
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("expected");

    // Match kinds and the field travel as ints in the data table and are cast back in findNext; a
    // field of -1 leaves the search over every field.
    const int any = int(TextSearch::Match::AnyPart);
    const int whole = int(TextSearch::Match::WholeField);
    const int start = int(TextSearch::Match::FromStart);
    const int all = -1;
    const int serial = int(testcolumns::ShownField::SerialNo);
    // Listed: 123-A391/5 (0,000 Авто), 5-B100/12 (пусто, Отказ), 77-A391/6 (0,250 Ручной).
    QTest::newRow("first match from the top") << "391" << all << any << false << -1 << 0;
    QTest::newRow("next match after the current row") << "A391" << all << any << false << 0 << 2;
    QTest::newRow("none after the last match") << "A391" << all << any << false << 2 << -1;
    QTest::newRow("no such text") << "xyz" << all << any << false << -1 << -1;
    // Dates are matched in their shown form. 5-B100/12 is the first row dated 6 December 2026,
    // because 123-A391/5 is dated the 5th.
    QTest::newRow("date as shown") << "06.12.2026" << all << any << false << -1 << 1;
    QTest::newRow("date and time as shown") << "06.12.2026 11:00" << all << any << false << 0 << 1;
    QTest::newRow("stored date text is not shown") << "2026-12" << all << any << false << -1 << -1;
    QTest::newRow("result as shown") << "0,25" << all << any << false << -1 << 2;
    QTest::newRow("ignores case by default, beyond ASCII") << "отказ" << all << any << false << -1 << 1;
    QTest::newRow("case sensitive misses") << "отказ" << all << any << true << -1 << -1;
    QTest::newRow("whole field") << "0,250" << all << whole << false << -1 << 2;
    QTest::newRow("whole field refuses a part") << "0,25" << all << whole << false << -1 << -1;
    // Only 5-B100 starts with 5-; 123-A391/5 has a 5, but not at the start of a field.
    QTest::newRow("from the start of a field") << "5-" << all << start << false << -1 << 1;
    QTest::newRow("restricted to one field") << "5" << serial << any << false << -1 << 0;
    // B100 occurs only in a device id, outside the SerialNo field.
    QTest::newRow("restricted field misses elsewhere") << "B100" << serial << any << false << -1 << -1;
    QTest::newRow("empty text finds nothing") << "" << all << any << false << -1 << -1;
    // Both xyz and % occur only in the fourth fixture row, which has SerialNo 0 and is never
    // listed. If % were taken as a wildcard, it would match every row.
    QTest::newRow("wildcards are plain text") << "%" << all << any << false << -1 << -1;
}

void TestListQuery::findNext()
{
    QFETCH(QString, text);
    QFETCH(int, field);
    QFETCH(int, match);
    QFETCH(bool, caseSensitive);
    QFETCH(int, after);
    QFETCH(int, expected);
    const QString path = dir_.filePath(QStringLiteral("find%1.mdb").arg(++copies_));
    dbfixture::createWith(path, {
        row(QStringLiteral("77-A391"), 6, QStringLiteral("2026-12-06 10:00:00"), 1, QStringLiteral("0,250"), QStringLiteral("Ручной")),
        row(QStringLiteral("123-A391"), 5, QStringLiteral("2026-12-05 10:00:00"), 0, QStringLiteral("0,000"), QStringLiteral("Авто")),
        row(QStringLiteral("5-B100"), 12, QStringLiteral("2026-12-06 11:00:00"), 4, QString(), QStringLiteral("Отказ")),
        row(QStringLiteral("77-A391"), 0, QStringLiteral("2026-12-06 10:00:00"), 1, QStringLiteral("xyz"), QStringLiteral("%")),
    });
    Database db(path);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(filter(false, {})));
    list.open();
    // DeviceID order as text puts 123- before 5- before 77-.
    QCOMPARE(listed(list), (QStringList{"123-A391/5", "5-B100/12", "77-A391/6"}));
    TextSearch search;
    search.text = text;
    if (field >= 0)
        search.field = testcolumns::ShownField(field);
    search.match = TextSearch::Match(match);
    search.caseSensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A search that runs out of rows yields an engaged -1, which is what the expected -1 cases
    // compare against; findStopsWhenAsked expects nullopt when the search is told to stop.
    QCOMPARE(list.findNext(after, search), std::optional<int>(expected));

    // A row appended since the list opened is listed, and found, whatever
    // the filter says.
    list.append(row(QStringLiteral("9-A391"), 0, QStringLiteral("2026-12-06 12:00:00"), 0, QStringLiteral("0,999")));
    search.text = QStringLiteral("0,999");
    // field is optional; resetting it searches every field again.
    search.field.reset();
    search.match = TextSearch::Match::AnyPart;
    // Index 3 lies past the three listed rows, because an appended row goes at the end even with
    // SerialNo 0.
    QCOMPARE(list.findNext(-1, search), std::optional<int>(3));
}

void TestListQuery::findStopsWhenAsked()
{
    const QString path = dir_.filePath(QStringLiteral("stop.mdb"));
    createMany(path);
    Database db(path);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(filter(false, {})));
    list.open();
    TextSearch search;
    search.text = QStringLiteral("no such text");
    int looks = 0;
    // The callback is asked during the search, and a false return stops it: true, true, false, so
    // it runs three times and the result is nullopt.
    QCOMPARE(list.findNext(-1, search, [&looks] { return ++looks < 3; }), std::nullopt);
    QCOMPARE(looks, 3);
    // Asked and told to go on, it finds what it finds without being asked.
    search.text = QStringLiteral("2-A391");
    int firstOfTwo = 0;
    // Scans the list directly to find the first 2-A391 row, which findNext must also find.
    while (list.row(firstOfTwo).deviceId != search.text)
        ++firstOfTwo;
    QCOMPARE(list.findNext(-1, search, [] { return true; }), std::optional<int>(firstOfTwo));
}

void TestListQuery::emptyList()
{
    const QString path = dir_.filePath(QStringLiteral("empty.mdb"));
    // Creates a database that the list statement can run against but that holds no rows.
    Database::create(path);
    Database db(path);
    db.open();
    ListQuery list(db);
    QSignalSpy scrolled(&list, &ListQuery::afterScroll);
    list.setStatement(listStatement(filter(false, {})));
    list.open();
    QVERIFY(list.isOpen());
    QCOMPARE(list.recordCount(), 0);
    QCOMPARE(list.recNo(), -1);
    // open emits afterScroll once, even when there is no row to stand on.
    QCOMPARE(scrolled.count(), 1);
    // With no rows the cursor cannot move, so it stays at -1.
    list.setRecNo(1);
    QCOMPARE(list.recNo(), -1);
    QCOMPARE(list.row(0).counter, 0);
}

void TestListQuery::cursorAndBookmarks()
{
    Database db(source_);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(filter(false, {})));
    list.open();
    // The spy starts after open, so the scroll that open emits is not counted.
    QSignalSpy scrolled(&list, &ListQuery::afterScroll);
    list.setRecNo(4);
    QCOMPARE(list.recNo(), 4);
    // Setting the same position again emits nothing.
    list.setRecNo(4);
    QCOMPARE(scrolled.count(), 1);
    // Positions outside 1 to 6 are clamped: 100 goes to the last row and 0 to the first. Each of
    // these moves emits once, for 3 in all.
    list.setRecNo(100);
    QCOMPARE(list.recNo(), 6);
    list.setRecNo(0);
    QCOMPARE(list.recNo(), 1);
    QCOMPARE(scrolled.count(), 3);

    // bookmark takes a 0-based index while recNo is 1-based, so index 4 is recNo 5.
    const qint64 fifth = list.bookmark(4);
    QCOMPARE(list.indexOfBookmark(fifth), 4);
    QCOMPARE(list.indexOfBookmark(987654), -1);
    list.gotoBookmark(fifth);
    QCOMPARE(list.recNo(), 5);
    // An unknown bookmark leaves the cursor where it was.
    list.gotoBookmark(987654);
    QCOMPARE(list.recNo(), 5);
}

void TestListQuery::appendReachesTheFileAtOnce()
{
    const QString path = freshCopy();
    Database db(path);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(filter(false, QStringLiteral("200-A391"))));
    list.open();
    QSignalSpy appended(&list, &ListQuery::rowsAppended);
    // 555-A391 does not match the 200-A391 filter, yet append lists it; the result code -1 and the
    // null alcohol text are checked to come back as given.
    TestRow added = row(QStringLiteral("555-A391"), 9, QStringLiteral("2017-01-02 03:04:05"), -1, QString(), QStringLiteral("Ручной"));
    const qint64 counter = list.append(added);
    QVERIFY(counter > 0);
    // Two filtered rows plus the appended one, and the cursor moves onto it.
    QCOMPARE(list.recordCount(), 3);
    QCOMPARE(list.bookmark(2), counter);
    QCOMPARE(list.recNo(), 3);
    QCOMPARE(appended.count(), 1);
    // rowsAppended carries the first and last new index, both 2 here.
    QCOMPARE(appended.first(), (QList<QVariant>{2, 2}));
    const TestRow back = list.row(2);
    QCOMPARE(back.deviceId, added.deviceId);
    QCOMPARE(back.resultCode, -1);
    QCOMPARE(back.dateTime, added.dateTime);
    QVERIFY(back.alcoholContent.isNull());

    // Another connection sees it once this one lets go of the file.
    list.close();
    db.close();
    Database again(path);
    again.open();
    const QList<QSqlRecord> found = ScratchQuery(again).open(
        QStringLiteral("SELECT Counter, AlcoholContent Is Null AS NoText FROM Tests WHERE DeviceID='555-A391'"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].value(0).toLongLong(), counter);
    // NoText is the Is Null test, so 1 shows that the alcohol text reached the file as null.
    QCOMPARE(found[0].value(1).toInt(), 1);

    ListQuery closed(again);
    // A list that was never opened refuses to append and throws DatabaseError.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, closed.append(added));
}

void TestListQuery::disabledControlsHoldBackViews()
{
    const QString path = freshCopy();
    Database db(path);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(filter(false, {})));
    list.open();
    QSignalSpy reset(&list, &ListQuery::dataReset);
    QSignalSpy appended(&list, &ListQuery::rowsAppended);
    QSignalSpy scrolled(&list, &ListQuery::afterScroll);
    // Disabling nests, so two calls need two enableControls before views hear anything.
    list.disableControls();
    list.disableControls();
    QVERIFY(list.controlsDisabled());
    list.append(row(QStringLiteral("1-A391"), 1, QStringLiteral("2017-01-01 00:00:00")));
    list.append(row(QStringLiteral("1-A391"), 2, QStringLiteral("2017-01-01 00:00:01")));
    list.enableControls();
    QVERIFY(list.controlsDisabled());
    QCOMPARE(reset.count(), 0);
    QCOMPARE(appended.count(), 0);
    // afterScroll still fires once per append while controls are disabled; only dataReset and
    // rowsAppended are held back.
    QCOMPARE(scrolled.count(), 2);
    list.enableControls();
    QVERIFY(!list.controlsDisabled());
    // The final matching enable sends one dataReset for both appends instead of two rowsAppended;
    // the list now has 6 + 2 = 8 rows.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(appended.count(), 0);
    QCOMPARE(list.recordCount(), 8);
    // A surplus enable keeps controls enabled and sends no second reset.
    list.enableControls();
    QVERIFY(!list.controlsDisabled());
    QCOMPARE(reset.count(), 1);
}

void TestListQuery::deleteRowsFromFileAndList()
{
    const QString path = freshCopy();
    Database db(path);
    db.open();
    ListQuery list(db);
    list.setStatement(listStatement(filter(false, {})));
    list.open();
    // Puts the cursor on the last row, 200-A391/2, which is one of the rows about to be deleted.
    list.setRecNo(6);
    QSignalSpy reset(&list, &ListQuery::dataReset);
    // Indexes 1 and 5 are 123-A391/3 and 200-A391/2.
    const QList<qint64> gone{list.bookmark(1), list.bookmark(5)};
    list.deleteRows(gone);
    // Deleting several rows sends a single dataReset.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(listed(list), (QStringList{"12'3-A391/1", "123-A391/5", "123-A391/7", "200-A391/1"}));
    // With its row gone, the cursor lands on the last remaining row, 4.
    QCOMPARE(list.recNo(), 4);
    for (qint64 b : gone)
        QCOMPARE(list.indexOfBookmark(b), -1);
    // Reopening reads the file again and lists the same four rows, so the deletes reached the
    // file.
    list.open();
    QCOMPARE(listed(list), (QStringList{"12'3-A391/1", "123-A391/5", "123-A391/7", "200-A391/1"}));
    const QList<QSqlRecord> total = ScratchQuery(db).open(QStringLiteral("SELECT count(*) FROM Tests"));
    // The file still holds 5 of its 7 rows, because the unlisted SerialNo 0 row is left alone.
    QCOMPARE(total[0].value(0).toInt(), 5);

    QList<qint64> all;
    for (int i = 0; i < list.recordCount(); ++i)
        all << list.bookmark(i);
    // Deleting every listed row empties the list and puts the cursor at -1.
    list.deleteRows(all);
    QCOMPARE(list.recordCount(), 0);
    QCOMPARE(list.recNo(), -1);
}

void TestListQuery::badStatementLeavesListClosed()
{
    Database db(source_);
    db.open();
    ListQuery list(db);
    // The statement names a table that does not exist, so open must fail.
    list.setStatement(QStringLiteral("Select * FROM Nothing\n\rORDER BY DeviceID"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, list.open());
    QVERIFY(!list.isOpen());
    QCOMPARE(list.recordCount(), 0);
}

void TestListQuery::opensTheDatabaseWhenNeeded()
{
    Database db(source_);
    // db is never opened here; list.open opens it.
    ListQuery list(db);
    list.setStatement(listStatement(filter(false, {})));
    list.open();
    QVERIFY(db.isOpen());
    QCOMPARE(list.recordCount(), 6);

    const QString missing = dir_.filePath(QStringLiteral("missing.mdb"));
    Database none(missing);
    ListQuery unopened(none);
    unopened.setStatement(listStatement(filter(false, {})));
    // For a missing file, open throws and must not create the file along the way.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, unopened.open());
    QVERIFY(!unopened.isOpen());
    QVERIFY(!QFileInfo::exists(missing));
}

PROMILOG_TEST_MAIN(TestListQuery)
#include "tst_listquery.moc"

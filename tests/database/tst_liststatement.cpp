/*
 * Checks the SQL text built from a FilterState against exact expected strings. filterCondition
 * gives the condition alone, and listStatement places it after the SerialNo<>0 test and adds the
 * sort line. withOrderBy replaces or appends that sort line. The cases pin the date literal form,
 * the day added to the upper bound, how deviceIndex decides whether DeviceID is tested, and the
 * doubling of apostrophes.
 */
#include "database/ListStatement.h"

#include "TestSupport.h"

class TestListStatement : public QObject {
    Q_OBJECT
private slots:
    void listStatement_data();
    void listStatement();
    void deviceList();
    void withOrderBy_data();
    void withOrderBy();
};

namespace {
// Dates are fixed at 12 to 18 May 2016. Index and text are passed separately, so a case can pair
// index 0 with a device text and still expect no DeviceID condition.
FilterState filter(bool dateOn, int deviceIndex, const QString &device)
{
    FilterState f;
    f.dateFilterOn = dateOn;
    f.from = QDate(2016, 5, 12);
    f.to = QDate(2016, 5, 18);
    f.deviceIndex = deviceIndex;
    f.deviceText = device;
    return f;
}
// Every list statement ends with this: LF then CR, then the sort by DeviceID and SerialNo.
const QString tail = QStringLiteral("\n\rORDER BY DeviceID,SerialNo");
} // namespace

void TestListStatement::listStatement_data()
{
    QTest::addColumn<FilterState>("filter");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("statement");

    // Dates appear as #MM/dd/yyyy#, and the upper bound is the day after to, so 18 May becomes
    // 05/19/2016.
    QTest::newRow("dates and instrument")
        << filter(true, 2, QStringLiteral("123-A391"))
        << QStringLiteral("(Tests.DateTime>=#05/12/2016#) AND (Tests.DateTime<=#05/19/2016#) AND (DeviceID='123-A391')")
        << QStringLiteral("Select * FROM Tests where (SerialNo<>0) AND ( (Tests.DateTime>=#05/12/2016#) AND "
                          "(Tests.DateTime<=#05/19/2016#) AND (DeviceID='123-A391') )") + tail;
    QTest::newRow("dates, all instruments")
        << filter(true, 0, QStringLiteral("Все"))
        << QStringLiteral("(Tests.DateTime>=#05/12/2016#) AND (Tests.DateTime<=#05/19/2016#)")
        << QStringLiteral("Select * FROM Tests where (SerialNo<>0) AND ( (Tests.DateTime>=#05/12/2016#) AND "
                          "(Tests.DateTime<=#05/19/2016#) )") + tail;
    QTest::newRow("instrument only")
        << filter(false, 1, QStringLiteral("123-A391")) << QStringLiteral("(DeviceID='123-A391')")
        << QStringLiteral("Select * FROM Tests where (SerialNo<>0) AND ( (DeviceID='123-A391') )") + tail;
    QTest::newRow("no filter") << filter(false, 0, QStringLiteral("Все")) << QString()
                               << QStringLiteral("Select * FROM Tests where (SerialNo<>0)") + tail;
    // Index -1 with a null text still tests DeviceID, against an empty string.
    QTest::newRow("nothing selected in the device list")
        << filter(false, -1, QString()) << QStringLiteral("(DeviceID='')")
        << QStringLiteral("Select * FROM Tests where (SerialNo<>0) AND ( (DeviceID='') )") + tail;
    QTest::newRow("apostrophe in the instrument number is doubled")
        << filter(false, 1, QStringLiteral("12'3-A391")) << QStringLiteral("(DeviceID='12''3-A391')")
        << QStringLiteral("Select * FROM Tests where (SerialNo<>0) AND ( (DeviceID='12''3-A391') )") + tail;
    FilterState yearEnd = filter(true, 0, QString());
    yearEnd.from = QDate(2015, 12, 25);
    yearEnd.to = QDate(2015, 12, 31);
    // 31 December plus one day moves the upper bound into 2016.
    QTest::newRow("upper bound crosses the year")
        << yearEnd << QStringLiteral("(Tests.DateTime>=#12/25/2015#) AND (Tests.DateTime<=#01/01/2016#)")
        << QStringLiteral("Select * FROM Tests where (SerialNo<>0) AND ( (Tests.DateTime>=#12/25/2015#) AND "
                          "(Tests.DateTime<=#01/01/2016#) )") + tail;
}

void TestListStatement::listStatement()
{
    QFETCH(FilterState, filter);
    QFETCH(QString, condition);
    QFETCH(QString, statement);
    QCOMPARE(filterCondition(filter), condition);
    // Qualified because the slot of the same name hides the free function inside the class;
    // withOrderBy below needs the same.
    QCOMPARE(::listStatement(filter), statement);
}

void TestListStatement::deviceList()
{
    QCOMPARE(deviceListStatement(), QStringLiteral("SELECT DISTINCT Tests.DeviceID FROM Tests"));
}

void TestListStatement::withOrderBy_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    const QString head = QStringLiteral("Select * FROM Tests where (SerialNo<>0)");
    QTest::newRow("list statement") << head + tail << QStringLiteral("ORDER BY DateTime DESC")
                                    << head + QStringLiteral("\n\rORDER BY DateTime DESC");
    QTest::newRow("twice in a row") << head + QStringLiteral("\n\rORDER BY DateTime DESC")
                                    << QStringLiteral("ORDER BY SerialNo")
                                    << head + QStringLiteral("\n\rORDER BY SerialNo");
    // The line that starts with ORDER BY is replaced in place, keeping the CR LF separators and
    // the lines after it.
    QTest::newRow("lines after it stay")
        << QStringLiteral("Select *\r\nORDER BY a\r\n-- x") << QStringLiteral("ORDER BY b")
        << QStringLiteral("Select *\r\nORDER BY b\r\n-- x");
    // Only a line that starts with ORDER BY counts; without one, the new line is appended after LF
    // CR.
    QTest::newRow("ORDER BY inside a line is not the line")
        << QStringLiteral("Select * FROM Tests ORDER BY a") << QStringLiteral("ORDER BY b")
        << QStringLiteral("Select * FROM Tests ORDER BY a\n\rORDER BY b");
}

void TestListStatement::withOrderBy()
{
    QFETCH(QString, statement);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(::withOrderBy(statement, line), expected);
}

PROMILOG_TEST_MAIN(TestListStatement)
#include "tst_liststatement.moc"

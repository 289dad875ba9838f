/*
 * Checks that the program's Jet statements give the same rows from a file and from a real
 * PostgreSQL server. Each statement is rendered once with sqliteDialect and run on an .mdb file
 * through dbfixture, and once with postgresDialect and run through psql. Both outputs must equal
 * one expected text, with one line per row and '|' between columns. initTestCase must run first:
 * it starts the server and builds the shared "listing" pair, which sameRowsAsTheFileStore only
 * reads. The tests that delete or append rows build their own pair with createBoth, so "listing"
 * keeps exactly the rows of tests().
 */
#include "DatabaseFixture.h"
#include "PostgresServer.h"
#include "TestSupport.h"

#include "database/ExchangeStatements.h"
#include "database/JetLiteral.h"
#include "database/JetTranslator.h"
#include "database/ListStatement.h"
#include "database/SqlDialect.h"
#include "database/TestStore.h"
#include "database/TestsTable.h"

#include <functional>
#include <memory>

// The program's Jet statements rendered for a server run on a real one: each
// must yield the rows it yields from the file store, and the rows expected.
class TestJetPostgres : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameRowsAsTheFileStore_data();
    void sameRowsAsTheFileStore();
    void deleteByKey();
    void importAppendsOnlyNewTests();

private:
    // A server database and a file, both holding the same tests.
    QString fileNamed(const QString &name) const { return folder_.filePath(name + QStringLiteral(".mdb")); }
    void createBoth(const QString &name);

    // Started once in initTestCase; each database that createBoth makes lives on this one server.
    std::unique_ptr<PostgresServer> server_;
    // Holds the .mdb files that fileNamed names; QTemporaryDir removes them when the test object
    // is destroyed.
    QTemporaryDir folder_;
};

using Render = std::function<QString(const SqlDialect &)>;

namespace {

// Built once; each createBoth call writes these same rows to the server and to the file, so the
// two stores start identical.
const QList<TestRow> &tests()
{
    using dbfixture::row;
    // Counter 1 to 8: instrument numbers differing in letter case and holding
    // an apostrophe, a test number 0 the list leaves out, moments on either
    // side of a range's ends, modes in Latin and Cyrillic letters.
    static const QList<TestRow> rows{
        row(QStringLiteral("ABC-1"), 1, QStringLiteral("2016-05-12 00:00:00")),
        row(QStringLiteral("abc-1"), 2, QStringLiteral("2016-05-19 23:59:59")),
        row(QStringLiteral("ABC-1"), 0, QStringLiteral("2016-05-15 10:00:00")),
        row(QStringLiteral("12'3-A"), 5, QStringLiteral("2016-05-17 09:05:07"), 1, QStringLiteral("0.150")),
        row(QStringLiteral("12'3-A"), 6, QStringLiteral("2016-05-20 00:00:00")),
        row(QStringLiteral("12'3-A"), 7, QStringLiteral("2016-05-20 00:00:01")),
        row(QStringLiteral("Zeta"), 3, QStringLiteral("2016-05-11 23:59:59"), 0, QStringLiteral("0.000"),
            QStringLiteral("Manual")),
        row(QStringLiteral("abd_9"), 4, QStringLiteral("2016-05-13 12:00:00"), 0, QStringLiteral("0.000"),
            QStringLiteral("Ручной")),
    };
    return rows;
}

// Builds one multi-row INSERT naming the carried columns. Values are matched to columns by
// position, so the six placeholders must follow the order that nameList gives for
// carriedColumns(). Texts go through jet::quoted and numbers are written bare. It is called here
// only with non-empty lists.
QString insertRows(QLatin1StringView table, const QList<TestRow> &rows)
{
    QStringList values;
    for (const TestRow &r : rows) {
        values.append(QStringLiteral("(%1, %2, %3, %4, %5, %6)")
                          .arg(jet::quoted(r.deviceId), QString::number(r.serialNo), jet::quoted(r.dateTime.toStoredText()),
                               jet::quoted(r.alcoholContent), QString::number(r.resultCode), jet::quoted(r.testMode)));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table, teststable::nameList(teststable::carriedColumns()), values.join(QStringLiteral(", ")));
}

// Turns the date range on and sets a device text, in the form listStatement takes. The range
// covers whole days up to the midnight after `to`: with `to` on 05-19, the rows below take both
// 05-19 23:59:59 and 05-20 00:00:00, but not 05-20 00:00:01.
FilterState filtered(const QString &device, QDate from, QDate to)
{
    FilterState filter;
    filter.dateFilterOn = true;
    filter.from = from;
    filter.to = to;
    filter.deviceIndex = 1;
    filter.deviceText = device;
    return filter;
}

// Defers translation until the dialect is known and keeps only the last statement of the
// translation, whose rows are then compared.
Render translated(const QString &jet)
{
    return [jet](const SqlDialect &dialect) { return jet::translate(jet, dialect).statements.last(); };
}

// RowOrder::Kept leaves the list's ORDER BY in place, so both stores return rows in the same order
// before `offset` rows are skipped.
Render selectedColumns(const QString &jet, const QStringList &columns, qint64 offset = 0)
{
    return [=](const SqlDialect &dialect) { return jet::columnSelect(jet, columns, jet::RowOrder::Kept, offset, dialect); };
}

// Joins without a trailing newline, in the form both stores' text output is compared against.
QString lines(std::initializer_list<const char *> rows)
{
    QStringList list;
    for (const char *r : rows)
        list.append(QString::fromUtf8(r));
    return list.join(QLatin1Char('\n'));
}

} // namespace

// A failure here stops the whole class, since every row of sameRowsAsTheFileStore reads the
// "listing" pair made at the end.
void TestJetPostgres::initTestCase()
{
    QVERIFY(folder_.isValid());
    server_ = std::make_unique<PostgresServer>();
    QVERIFY2(server_->isRunning(), qPrintable(server_->error()));
    createBoth(QStringLiteral("listing"));
}

void TestJetPostgres::createBoth(const QString &name)
{
    QVERIFY2(server_->createDatabase(name), qPrintable(server_->error()));
    bool ok = false;
    // The schema statements go to psql as one script; `ok` reports whether it ran.
    server_->psql(name, postgresDialect().schema().join(QStringLiteral(";\n")), &ok);
    QVERIFY2(ok, qPrintable(server_->error()));
    server_->psql(name, insertRows(teststable::tableName, tests()), &ok);
    QVERIFY2(ok, qPrintable(server_->error()));
    // The file receives the same tests() rows the server was just given.
    dbfixture::createWith(fileNamed(name), tests());
}

// Each row pairs a renderer, which is called once per dialect, with the output both stores must
// print.
void TestJetPostgres::sameRowsAsTheFileStore_data()
{
    QTest::addColumn<Render>("render");
    QTest::addColumn<QString>("rows");

    // Counter 3 is left out because its test number is 0. The instruments then sort without regard
    // to case: 12'3-A (4, 5, 6), ABC-1 and abc-1 (1, 2), abd_9 (8), Zeta (7).
    QTest::newRow("list: instruments without regard to case, then test numbers")
        << Render([](const SqlDialect &d) { return jet::keySelect(listStatement(FilterState{}), d); })
        << lines({"4", "5", "6", "1", "2", "8", "7"});
    // Counter 3 is also ABC-1 and in range but has test number 0. Counters 1 and 2 fall on the
    // range's first and last day.
    QTest::newRow("list filtered by an instrument in other letters and dates")
        << Render([](const SqlDialect &d) {
               return jet::keySelect(listStatement(filtered(QStringLiteral("abc-1"), {2016, 5, 12}, {2016, 5, 19})), d);
           })
        << lines({"1", "2"});
    // 12'3-A has tests at 05-17 09:05:07, 05-20 00:00:00 and 05-20 00:00:01; only the first two
    // lie within a range ending on the 19th.
    QTest::newRow("instrument with an apostrophe; the range ends at the midnight after")
        << selectedColumns(listStatement(filtered(QStringLiteral("12'3-A"), {2016, 5, 17}, {2016, 5, 19})),
                           {QStringLiteral("DeviceID"), QStringLiteral("SerialNo"), QStringLiteral("DateTime")})
        << lines({"12'3-A|5|2016-05-17 09:05:07", "12'3-A|6|2016-05-20 00:00:00"});
    // Newest first, without Counter 3, the order is 6, 5, 2, 4, 8, 1, 7; skipping three rows
    // leaves 4, 8, 1, 7.
    QTest::newRow("sorted by a title, from a row on")
        << selectedColumns(withOrderBy(listStatement(FilterState{}), QStringLiteral("ORDER BY DateTime DESC")),
                           {QStringLiteral("Counter")}, 3)
        << lines({"4", "8", "1", "7"});
    // Counter 4 holds 12'3-A, test 5, at that exact moment; the lower-case a still finds it.
    QTest::newRow("duplicate test: the same moment, instrument in other letters")
        << translated(teststore::duplicateTestStatement(QStringLiteral("12'3-a"), 5, WallClock(QDate(2016, 5, 17), QTime(9, 5, 7))))
        << QStringLiteral("4");
    // One second off the stored moment matches nothing, so the expected output is empty.
    QTest::newRow("duplicate test: a second later")
        << translated(teststore::duplicateTestStatement(QStringLiteral("12'3-A"), 5, WallClock(QDate(2016, 5, 17), QTime(9, 5, 8))))
        << QString();
    // Over all eight rows, Counter 3 included, the two earliest moments belong to test numbers 3
    // and 1.
    QTest::newRow("TOP n in order")
        << translated(QStringLiteral("SELECT TOP 2 SerialNo, DateTime FROM Tests ORDER BY DateTime"))
        << lines({"3|2016-05-11 23:59:59", "1|2016-05-12 00:00:00"});
    // 05/20 matches Counters 5 and 6; 11:59:59 PM on 5/11 matches Counter 7.
    QTest::newRow("DateValue and a date literal with a time")
        << translated(QStringLiteral("SELECT [Counter] FROM Tests WHERE DateValue([DateTime])=#05/20/2016# OR "
                                     "DateTime=#5/11/2016 11:59:59 PM# ORDER BY [Counter]"))
        << lines({"5", "6", "7"});
    // Only Counters 4 (09:05:07) and 3 (10:00:00) fall in the time range; Counter 8 at 12:00:00 is
    // left out.
    QTest::newRow("TimeValue against time texts")
        << translated(QStringLiteral("SELECT [Counter] FROM Tests WHERE TimeValue([DateTime])>='9:5:7' AND "
                                     "TimeValue(DateTime)<'12:00' ORDER BY [Counter]"))
        << lines({"3", "4"});
    // 'AB%' takes 1, 2, 3 and 8 in either case, 'man%' takes 7 and '0._5%' takes Counter 4's
    // 0.150. The lower-case Cyrillic 'р%' does not match 'Ручной'.
    QTest::newRow("LIKE folds ASCII letters only")
        << translated(QStringLiteral("SELECT [Counter] FROM Tests WHERE DeviceID LIKE 'AB%' OR TestMode LIKE 'man%' "
                                     "OR TestMode LIKE 'р%' OR AlcoholContent like '0._5%' ORDER BY [Counter]"))
        << lines({"1", "2", "3", "4", "7", "8"});
    // Test numbers 5, 6 and 7 are the three tests of 12'3-A; the double-quoted text is compared as
    // a string.
    QTest::newRow("string literals in either quotes, apostrophe doubled")
        << translated(QStringLiteral("SELECT SerialNo FROM Tests WHERE DeviceID='12''3-A' AND TestMode=\"Авто\" "
                                     "ORDER BY SerialNo"))
        << lines({"5", "6", "7"});
}

// The file runs the SQLite rendering and the server the Postgres one. On a server error, the
// message includes the rendered SQL.
void TestJetPostgres::sameRowsAsTheFileStore()
{
    QFETCH(Render, render);
    QFETCH(QString, rows);
    const QString name = QStringLiteral("listing");
    QCOMPARE(dbfixture::selectRaw(fileNamed(name), render(sqliteDialect())), rows);
    const QString sql = render(postgresDialect());
    bool ok = false;
    const QString served = server_->psql(name, sql, &ok);
    QVERIFY2(ok, qPrintable(sql + QLatin1Char('\n') + server_->error()));
    QCOMPARE(served, rows);
}

// Uses its own pair because it removes rows. Counters 2 and 5 go by key, then DeviceID='zeta'
// removes Counter 7 (Zeta), leaving 1, 3, 4, 6, 8 in both stores.
void TestJetPostgres::deleteByKey()
{
    const QString name = QStringLiteral("deleting");
    createBoth(name);
    const QStringList deletes{QStringLiteral("DELETE FROM Tests WHERE [Counter] IN (2, 5)"),
                              QStringLiteral("DELETE FROM Tests WHERE DeviceID='zeta'")};
    const QString remaining = QStringLiteral("SELECT Counter FROM Tests ORDER BY Counter");
    for (const QString &jet : deletes) {
        // translate without a dialect gives the file store's statements, run in turn; the server
        // gets the Postgres translation joined by ';' as one script.
        dbfixture::execRaw(fileNamed(name), jet::translate(jet).statements);
        bool ok = false;
        server_->psql(name, jet::translate(jet, postgresDialect()).statements.join(QLatin1Char(';')), &ok);
        QVERIFY2(ok, qPrintable(server_->error()));
    }
    const QString expected = lines({"1", "3", "4", "6", "8"});
    QCOMPARE(dbfixture::selectRaw(fileNamed(name), remaining), expected);
    QCOMPARE(server_->psql(name, remaining), expected);
}

// The import's append statement compares with SQLite's null-safe IS; a test
// is known in any letter case of its instrument and either decimal separator.
void TestJetPostgres::importAppendsOnlyNewTests()
{
    // Uses its own pair because the append adds rows.
    const QString name = QStringLiteral("importing");
    createBoth(name);
    using dbfixture::row;
    const QList<TestRow> imported{
        row(QStringLiteral("12'3-A"), 5, QStringLiteral("2016-05-17 09:05:07"), 1, QStringLiteral("0,150")),
        row(QStringLiteral("ZETA"), 3, QStringLiteral("2016-05-11 23:59:59"), 0, QStringLiteral("0.000"),
            QStringLiteral("Manual")),
        row(QStringLiteral("Zeta"), 9, QStringLiteral("2016-05-21 08:00:00")),
    };
    // For each store, makes the scratch table with the carried columns, fills it with `imported`
    // and runs the translated append. 12'3-A/5 matches Counter 4 despite "0,150", and ZETA/3
    // matches Counter 7 despite its case. So only Zeta/9 is new, and it is appended as Counter 9.
    for (const SqlDialect *dialect : {&sqliteDialect(), &postgresDialect()}) {
        const QStringList statements
            = QStringList{dialect->createTable(scratchTableName, teststable::carriedColumns(), SqlDialect::TableRole::Carrier),
                          insertRows(scratchTableName, imported)}
            + jet::translate(appendStatement(), *dialect).statements;
        if (dialect == &sqliteDialect()) {
            dbfixture::execRaw(fileNamed(name), statements);
        } else {
            bool ok = false;
            server_->psql(name, statements.join(QStringLiteral(";\n")), &ok);
            QVERIFY2(ok, qPrintable(server_->error()));
        }
    }
    // Counters above 8 can only come from the append.
    const QString appended = QStringLiteral("SELECT Counter, DeviceID, SerialNo FROM Tests WHERE Counter > 8 ORDER BY Counter");
    QCOMPARE(dbfixture::selectRaw(fileNamed(name), appended), QStringLiteral("9|Zeta|9"));
    QCOMPARE(server_->psql(name, appended), QStringLiteral("9|Zeta|9"));
}

PROMILOG_TEST_MAIN(TestJetPostgres)
#include "tst_jetpostgres.moc"

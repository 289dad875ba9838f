/*
 * Checks, as text, what jet::translate, jet::keySelect and jet::columnSelect make of Jet
 * statements, first with no dialect given and then with postgresDialect. It also checks which
 * DatabaseError fault each refused statement raises. Each check is a QtTest data-driven pair: the
 * _data function adds rows of input and expected output, and the slot of the same name fetches
 * each row and compares. A Translation carries the statements to run, whether they yield rows, and
 * the files that IN clauses attach.
 */
#include "database/DatabaseError.h"
#include "database/JetTranslator.h"

#include "TestSupport.h"

using Fault = DatabaseError::QueryFault;
// Registers the fault enum so it can be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Fault)

// The translations are checked as text here; tst_scratchquery runs them
// against real files.
class TestJetTranslator : public QObject {
    Q_OBJECT
private slots:
    void select_data();
    void select();
    void statements_data();
    void statements();
    void fileClauses();
    void keySelect_data();
    void keySelect();
    void columnSelect_data();
    void columnSelect();
    void errors_data();
    void errors();
    void postgres_data();
    void postgres();
    void serverRefuses_data();
    void serverRefuses();
};

namespace {

// Eight tab characters, part of the whitespace that importAppend reproduces.
QString tabs8()
{
    return QString(8, QLatin1Char('\t'));
}

// The import's append statement, piece by piece as the import builds it.
QString importAppend()
{
    // Each clause after the first is preceded by a blank, eight tabs and two blanks; statements()
    // expects all of it collapsed to one blank.
    const QString gap = QLatin1Char(' ') + tabs8() + QStringLiteral("  ");
    return QStringLiteral("INSERT INTO Tests") + QStringLiteral("  ") + tabs8() + QStringLiteral("  ")
        + QStringLiteral("SELECT ExportTable.*") + gap + QStringLiteral("FROM ExportTable LEFT JOIN Tests ON") + gap
        + QStringLiteral("(ExportTable.SerialNo = Tests.SerialNo) AND") + gap
        + QStringLiteral("(ExportTable.DeviceID = Tests.DeviceID) AND") + gap
        + QStringLiteral("(ExportTable.DateTime = Tests.DateTime) AND") + gap
        + QStringLiteral("(ExportTable.AlcoholContent = Tests.AlcoholContent)") + gap
        + QStringLiteral("WHERE (Tests.Counter Is Null);");
}

} // namespace

// Whitespace runs, CR and LF become one blank, and operators and commas get blanks around them, so
// SerialNo<>0 becomes SerialNo <> 0. #mm/dd/yyyy# becomes a quoted 'yyyy-mm-dd hh:mm:ss' text with
// the month read first. Keyword spelling such as Select or Is Null is kept.
void TestJetTranslator::select_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("sql");

    QTest::newRow("list statement, CR and LF as blanks")
        << QStringLiteral("Select * FROM Tests where (SerialNo<>0)\n\rORDER BY DeviceID,SerialNo")
        << QStringLiteral("Select * FROM Tests where (SerialNo <> 0) ORDER BY DeviceID, SerialNo");
    QTest::newRow("date literals")
        << QStringLiteral("Select * FROM Tests where (Tests.DateTime>=#05/12/2016#) AND (Tests.DateTime<=#05/19/2016#)")
        << QStringLiteral("Select * FROM Tests where (Tests.DateTime >= '2016-05-12 00:00:00') AND "
                          "(Tests.DateTime <= '2016-05-19 00:00:00')");
    // The 12-hour time is read, so 9:05:07 PM becomes 21:05:07, and the one-digit month and day
    // gain leading zeros.
    QTest::newRow("date literal with a time")
        << QStringLiteral("SELECT * FROM Tests WHERE DateTime<#5/2/2016 9:05:07 PM#")
        << QStringLiteral("SELECT * FROM Tests WHERE DateTime < '2016-05-02 21:05:07'");
    QTest::newRow("distinct") << QStringLiteral("SELECT DISTINCT Tests.DeviceID FROM Tests")
                              << QStringLiteral("SELECT DISTINCT Tests.DeviceID FROM Tests");
    // [Name] becomes "Name" and DateValue(x) becomes (substr(x,1,10)||' 00:00:00'). TimeValue(x)
    // becomes substr(x,12,8), and the time text compared with it is padded to 09:05:07. TOP 1
    // moves to the end as LIMIT 1.
    QTest::newRow("duplicate test: TOP, brackets, DateValue, TimeValue")
        << QStringLiteral("SELECT TOP 1 [Counter] FROM Tests WHERE DeviceID='123-A391' AND SerialNo=17 AND "
                          "DateValue([DateTime])=#05/17/2016# AND TimeValue([DateTime])='9:05:07'")
        << QStringLiteral("SELECT \"Counter\" FROM Tests WHERE DeviceID = '123-A391' AND SerialNo = 17 AND "
                          "(substr(\"DateTime\",1,10)||' 00:00:00') = '2016-05-17 00:00:00' AND "
                          "substr(\"DateTime\",12,8) = '09:05:07' LIMIT 1");
    // Padding also applies when the time text stands on the left: '7:5:3' becomes '07:05:03'.
    QTest::newRow("time text before TimeValue")
        << QStringLiteral("SELECT * FROM Tests WHERE '7:5:3' <= TimeValue(DateTime)")
        << QStringLiteral("SELECT * FROM Tests WHERE '07:05:03' <= substr(DateTime,12,8)");
    // Only texts compared with TimeValue that read as a time are padded; the TestMode text and
    // 'abc' stay as written.
    QTest::newRow("other texts are not taken for times")
        << QStringLiteral("SELECT * FROM Tests WHERE TestMode='9:05:07' AND TimeValue(DateTime)<>'abc'")
        << QStringLiteral("SELECT * FROM Tests WHERE TestMode = '9:05:07' AND substr(DateTime,12,8) <> 'abc'");
    QTest::newRow("escaped apostrophe stays one value")
        << QStringLiteral("Select * FROM Tests where (DeviceID='12''3-A391') ORDER BY DeviceID")
        << QStringLiteral("Select * FROM Tests where (DeviceID = '12''3-A391') ORDER BY DeviceID");
    // Keywords count only outside literals: INTO and IN inside the string do not start a file
    // clause. The double-quoted "#1#" stays a text, not a date, and is now single-quoted.
    QTest::newRow("keywords inside literals are values")
        << QStringLiteral("SELECT * FROM Tests WHERE TestMode='x INTO y IN ''z''' AND [Is Null]=\"#1#\"")
        << QStringLiteral("SELECT * FROM Tests WHERE TestMode = 'x INTO y IN ''z''' AND \"Is Null\" = '#1#'");
    QTest::newRow("Is Null, <> and tabs")
        << QStringLiteral("SELECT *\tFROM Tests WHERE AlcoholContent Is Null AND ResultCode<>1")
        << QStringLiteral("SELECT * FROM Tests WHERE AlcoholContent Is Null AND ResultCode <> 1");
    // The trailing semicolon is dropped, and LIMIT follows ORDER BY.
    QTest::newRow("TOP with ORDER BY and trailing semicolon")
        << QStringLiteral("SELECT TOP 5 * FROM Tests ORDER BY DateTime DESC;")
        << QStringLiteral("SELECT * FROM Tests ORDER BY DateTime DESC LIMIT 5");
}

// Each SELECT here must yield rows, attach no file and translate to exactly one statement.
void TestJetTranslator::select()
{
    QFETCH(QString, jet);
    QFETCH(QString, sql);
    const jet::Translation t = jet::translate(jet);
    QVERIFY(t.yieldsRows);
    QVERIFY(t.attachments.isEmpty());
    QCOMPARE(t.statements, QStringList{sql});
}

void TestJetTranslator::statements_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QStringList>("sql");

    QTest::newRow("import append statement")
        << importAppend()
        << QStringList{QStringLiteral(
               "INSERT INTO Tests SELECT ExportTable.* FROM ExportTable LEFT JOIN Tests ON "
               "(ExportTable.SerialNo = Tests.SerialNo) AND (ExportTable.DeviceID = Tests.DeviceID) AND "
               "(ExportTable.DateTime = Tests.DateTime) AND (ExportTable.AlcoholContent = Tests.AlcoholContent) "
               "WHERE (Tests.Counter Is Null)")};
    QTest::newRow("drop table") << QStringLiteral("DROP TABLE ExportTable")
                                << QStringList{QStringLiteral("DROP TABLE ExportTable")};
    // SELECT INTO becomes two statements. CREATE TABLE AS over the select with WHERE 0 copies the
    // columns but no rows, then an INSERT adds the select's rows.
    QTest::newRow("make-table in the same file")
        << QStringLiteral("SELECT * INTO Copy FROM Tests WHERE SerialNo<>0")
        << QStringList{QStringLiteral("CREATE TABLE Copy AS SELECT * FROM (SELECT * FROM Tests WHERE SerialNo <> 0) WHERE 0"),
                       QStringLiteral("INSERT INTO Copy SELECT * FROM Tests WHERE SerialNo <> 0")};
}

// These statements change data, so yieldsRows must be false.
void TestJetTranslator::statements()
{
    QFETCH(QString, jet);
    QFETCH(QStringList, sql);
    const jet::Translation t = jet::translate(jet);
    QVERIFY(!t.yieldsRows);
    QVERIFY(t.attachments.isEmpty());
    QCOMPARE(t.statements, sql);
}

// An IN 'file' clause becomes an attachment whose tables are named under jet_file1. Its access is
// Create for a SELECT INTO target, Read for a FROM source and Write for an INSERT INTO target.
void TestJetTranslator::fileClauses()
{
    // Fixes the length of the built text, so a change to the whitespace that statements() expects
    // collapsed shows up here.
    QCOMPARE(importAppend().size(), 360);

    const jet::Translation exportTo = jet::translate(QStringLiteral(
        "Select Tests.* INTO TestsExport IN 'D:\\out\\18.05.2016.mdb' From Tests where ( "
        "(Tests.DateTime>=#05/12/2016#) AND (Tests.DateTime<=#05/19/2016#) AND (DeviceID='123-A391') )"));
    QCOMPARE(exportTo.attachments.size(), 1);
    QCOMPARE(exportTo.attachments[0].file, QStringLiteral("D:\\out\\18.05.2016.mdb"));
    QCOMPARE(exportTo.attachments[0].access, jet::Attachment::Access::Create);
    const QString select = QStringLiteral(
        "Select Tests.* From Tests where ((Tests.DateTime >= '2016-05-12 00:00:00') AND "
        "(Tests.DateTime <= '2016-05-19 00:00:00') AND (DeviceID = '123-A391'))");
    QCOMPARE(exportTo.statements,
             (QStringList{QStringLiteral("CREATE TABLE jet_file1.TestsExport AS SELECT * FROM (%1) WHERE 0").arg(select),
                          QStringLiteral("INSERT INTO jet_file1.TestsExport %1").arg(select)}));
    QVERIFY(!exportTo.yieldsRows);

    // The doubled apostrophe is undone in the attachment's file name: it''s.mdb names the file
    // it's.mdb.
    const jet::Translation importFrom
        = jet::translate(QStringLiteral("SELECT * INTO ExportTable FROM TestsExport IN '/tmp/it''s.mdb'"));
    QCOMPARE(importFrom.attachments.size(), 1);
    QCOMPARE(importFrom.attachments[0].file, QStringLiteral("/tmp/it's.mdb"));
    QCOMPARE(importFrom.attachments[0].access, jet::Attachment::Access::Read);
    QCOMPARE(importFrom.statements,
             (QStringList{QStringLiteral("CREATE TABLE ExportTable AS SELECT * FROM (SELECT * FROM jet_file1.TestsExport) WHERE 0"),
                          QStringLiteral("INSERT INTO ExportTable SELECT * FROM jet_file1.TestsExport")}));

    // IN followed by a parenthesised list stays a value list; only the quoted name after the table
    // attaches a file. Count(*) gains a blank before its parenthesis.
    const jet::Translation readOther
        = jet::translate(QStringLiteral("SELECT Count(*) AS N FROM [Tests Export] IN 'a.mdb' WHERE x IN (1, 2)"));
    QCOMPARE(readOther.statements,
             QStringList{QStringLiteral("SELECT Count (*) AS N FROM jet_file1.\"Tests Export\" WHERE x IN (1, 2)")});
    QVERIFY(readOther.yieldsRows);

    const jet::Translation appendThere
        = jet::translate(QStringLiteral("INSERT INTO TestsExport IN 'b.mdb' SELECT * FROM Tests"));
    QCOMPARE(appendThere.attachments[0].access, jet::Attachment::Access::Write);
    QCOMPARE(appendThere.statements, QStringList{QStringLiteral("INSERT INTO jet_file1.TestsExport SELECT * FROM Tests")});
}

// The select list, whether * or named columns, is replaced by Tests.Counter; WHERE and ORDER BY
// stay as translated.
void TestJetTranslator::keySelect_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("sql");
    QTest::newRow("list statement")
        << QStringLiteral("Select * FROM Tests where (SerialNo<>0)\n\rORDER BY DeviceID,SerialNo")
        << QStringLiteral("Select Tests.Counter FROM Tests where (SerialNo <> 0) ORDER BY DeviceID, SerialNo");
    QTest::newRow("columns listed, sorted by a title")
        << QStringLiteral("Select DeviceID, [DateTime] FROM Tests\n\rORDER BY DateTime DESC")
        << QStringLiteral("Select Tests.Counter FROM Tests ORDER BY DateTime DESC");
}

void TestJetTranslator::keySelect()
{
    QFETCH(QString, jet);
    QFETCH(QString, sql);
    QCOMPARE(jet::keySelect(jet), sql);
}

// Kept leaves ORDER BY in place and Any drops it. An offset alone gives LIMIT -1 OFFSET n, which
// in SQLite means all remaining rows. With TOP n the limit becomes n minus the offset, floored at
// zero: TOP 10 from row 4 gives LIMIT 6 OFFSET 4, and from row 12 gives LIMIT 0 OFFSET 12.
void TestJetTranslator::columnSelect_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("sql");
    const QString list = QStringLiteral("Select * FROM Tests where (SerialNo<>0)\n\rORDER BY DeviceID,SerialNo");
    const int kept = int(jet::RowOrder::Kept);
    const int any = int(jet::RowOrder::Any);
    QTest::newRow("in list order")
        << list << kept << 0
        << QStringLiteral("Select Tests.DeviceID, Tests.SerialNo FROM Tests where (SerialNo <> 0) ORDER BY DeviceID, SerialNo");
    QTest::newRow("from a row on")
        << list << kept << 40
        << QStringLiteral("Select Tests.DeviceID, Tests.SerialNo FROM Tests where (SerialNo <> 0) ORDER BY DeviceID, SerialNo"
                          " LIMIT -1 OFFSET 40");
    QTest::newRow("order dropped")
        << list << any << 0 << QStringLiteral("Select Tests.DeviceID, Tests.SerialNo FROM Tests where (SerialNo <> 0)");
    // With TOP, ORDER BY stays even under Any, because it decides which ten rows are taken.
    QTest::newRow("TOP keeps its order")
        << QStringLiteral("SELECT TOP 10 * FROM Tests ORDER BY DateTime") << any << 0
        << QStringLiteral("SELECT Tests.DeviceID, Tests.SerialNo FROM Tests ORDER BY DateTime LIMIT 10");
    QTest::newRow("TOP from a row on")
        << QStringLiteral("SELECT TOP 10 * FROM Tests ORDER BY DateTime") << kept << 4
        << QStringLiteral("SELECT Tests.DeviceID, Tests.SerialNo FROM Tests ORDER BY DateTime LIMIT 6 OFFSET 4");
    QTest::newRow("TOP passed")
        << QStringLiteral("SELECT TOP 10 * FROM Tests ORDER BY DateTime") << kept << 12
        << QStringLiteral("SELECT Tests.DeviceID, Tests.SerialNo FROM Tests ORDER BY DateTime LIMIT 0 OFFSET 12");
}

// Both columns are passed bare and come back qualified by Tests.
void TestJetTranslator::columnSelect()
{
    QFETCH(QString, jet);
    QFETCH(int, order);
    QFETCH(int, offset);
    QFETCH(QString, sql);
    QCOMPARE(jet::columnSelect(jet, {QStringLiteral("DeviceID"), QStringLiteral("SerialNo")}, jet::RowOrder(order),
                               offset),
             sql);
}

// Each input must make translate throw a QueryText DatabaseError carrying the listed fault. A
// trailing semicolon is accepted (see select_data), but text after a semicolon is
// SeveralStatements. 02/30 and a date without its year are both BadDate.
void TestJetTranslator::errors_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<Fault>("fault");
    QTest::newRow("empty") << QStringLiteral(" \r\n\t") << Fault::EmptyStatement;
    QTest::newRow("unclosed string") << QStringLiteral("SELECT * FROM Tests WHERE DeviceID='123")
                                     << Fault::UnclosedString;
    QTest::newRow("unclosed bracket") << QStringLiteral("SELECT [Counter FROM Tests") << Fault::UnclosedBracket;
    QTest::newRow("unclosed date") << QStringLiteral("SELECT * FROM Tests WHERE DateTime>#05/12/2016")
                                   << Fault::UnclosedDate;
    QTest::newRow("impossible date") << QStringLiteral("SELECT * FROM Tests WHERE DateTime>#02/30/2016#")
                                     << Fault::BadDate;
    QTest::newRow("date without year") << QStringLiteral("SELECT * FROM Tests WHERE DateTime>#02/03#") << Fault::BadDate;
    QTest::newRow("two statements") << QStringLiteral("SELECT * FROM Tests; DROP TABLE Tests") << Fault::SeveralStatements;
    QTest::newRow("stray character") << QStringLiteral("SELECT * FROM Tests WHERE a ? b") << Fault::BadCharacter;
    QTest::newRow("TOP without a number") << QStringLiteral("SELECT TOP x * FROM Tests") << Fault::TopNotInteger;
    QTest::newRow("TOP PERCENT") << QStringLiteral("SELECT TOP 5 PERCENT * FROM Tests") << Fault::TopPercent;
    QTest::newRow("unclosed DateValue") << QStringLiteral("SELECT * FROM Tests WHERE DateValue(DateTime=#01/01/2016#")
                                        << Fault::UnclosedParenthesis;
    QTest::newRow("empty file name") << QStringLiteral("SELECT * INTO T IN '' FROM Tests") << Fault::FileExpectedAfterIn;
    // Once translated one level at a time on the stack: 5,000 levels ran off its end.
    QTest::newRow("DateValue nested 5000 deep")
        << QStringLiteral("SELECT * FROM Tests WHERE ") + QStringLiteral("DateValue(").repeated(5000)
               + QStringLiteral("DateTime") + QStringLiteral(")").repeated(5000) + QStringLiteral(" = #01/01/2016#")
        << Fault::NestedTooDeep;
}

void TestJetTranslator::errors()
{
    QFETCH(QString, jet);
    QFETCH(Fault, fault);
    try {
        jet::translate(jet);
        // Reached only if translate returned instead of throwing.
        QFAIL("the statement was translated");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.kind(), DatabaseError::Kind::QueryText);
        QCOMPARE(error.fault(), fault);
    }
}

namespace {

// Which of the translator's entries a row goes through.
enum class Entry { Translate, Keys, Rows };

} // namespace

// The server store's names are folded to lower case, its LIKE is told to
// ignore case and its LIMIT has a word for all rows; everything else is
// written as for SQLite. tst_jetpostgres runs these on a real server.
void TestJetTranslator::postgres_data()
{
    // Names are folded only where a bracket makes them quoted. LIKE becomes ILIKE, & becomes ||
    // and a bare IS becomes IS NOT DISTINCT FROM; the remaining rows check each of these.
    QTest::addColumn<QString>("jet");
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("sql");
    const QString list = QStringLiteral("Select * FROM Tests where (SerialNo<>0)\n\rORDER BY DeviceID,SerialNo");

    QTest::newRow("list statement, keys")
        << list << Entry::Keys << 0
        << QStringLiteral("Select Tests.Counter FROM Tests where (SerialNo <> 0) ORDER BY DeviceID, SerialNo");
    // After an offset the server gets LIMIT ALL where SQLite gets LIMIT -1; the date literals and
    // the doubled apostrophe come out as for SQLite.
    QTest::newRow("filtered list, rows from a row on")
        << QStringLiteral("Select * FROM Tests where (SerialNo<>0) AND ( (Tests.DateTime>=#05/12/2016#) AND "
                          "(Tests.DateTime<=#05/20/2016#) AND (DeviceID='12''3-A') )\n\rORDER BY DateTime DESC")
        << Entry::Rows << 40
        << QStringLiteral("Select Tests.DeviceID, Tests.SerialNo FROM Tests where (SerialNo <> 0) AND "
                          "((Tests.DateTime >= '2016-05-12 00:00:00') AND (Tests.DateTime <= '2016-05-20 00:00:00') AND "
                          "(DeviceID = '12''3-A')) ORDER BY DateTime DESC LIMIT ALL OFFSET 40");
    // The TOP arithmetic is unchanged: 10 minus 4 gives LIMIT 6.
    QTest::newRow("TOP from a row on")
        << QStringLiteral("SELECT TOP 10 * FROM Tests ORDER BY DateTime") << Entry::Rows << 4
        << QStringLiteral("SELECT Tests.DeviceID, Tests.SerialNo FROM Tests ORDER BY DateTime LIMIT 6 OFFSET 4");
    // [Counter] becomes "counter" because a quoted name is not folded by PostgreSQL; the bare
    // DeviceID and Tests are left to the server's own folding of unquoted names.
    QTest::newRow("duplicate test: TOP, brackets, DateValue, TimeValue")
        << QStringLiteral("SELECT TOP 1 [Counter] FROM Tests WHERE DeviceID='123-A391' AND SerialNo=17 AND "
                          "DateValue([DateTime])=#05/17/2016# AND TimeValue([DateTime])='9:05:07'")
        << Entry::Translate << 0
        << QStringLiteral("SELECT \"counter\" FROM Tests WHERE DeviceID = '123-A391' AND SerialNo = 17 AND "
                          "(substr(\"datetime\",1,10)||' 00:00:00') = '2016-05-17 00:00:00' AND "
                          "substr(\"datetime\",12,8) = '09:05:07' LIMIT 1");
    // Only ASCII letters are lowered, so T and X change and Ü stays; each embedded double quote is
    // doubled inside the quoted name.
    QTest::newRow("bracketed names: ASCII folded, quotes doubled, others kept")
        << QStringLiteral("SELECT [Tests Ü\"X\"].[DeviceID] FROM [Tests Ü\"X\"]") << Entry::Translate << 0
        << QStringLiteral("SELECT \"tests Ü\"\"x\"\"\".\"deviceid\" FROM \"tests Ü\"\"x\"\"\"");
    // LIKE in any letter case becomes ILIKE, Not keeps its spelling, and the double-quoted pattern
    // becomes a single-quoted text.
    QTest::newRow("LIKE in any spelling, NOT LIKE")
        << QStringLiteral("SELECT * FROM Tests WHERE DeviceID like 'ab%' AND TestMode Not Like \"Р_ч%\"")
        << Entry::Translate << 0
        << QStringLiteral("SELECT * FROM Tests WHERE DeviceID ILIKE 'ab%' AND TestMode Not ILIKE 'Р_ч%'");
    QTest::newRow("date literal with a time, & joins texts")
        << QStringLiteral("SELECT DeviceID & '/' & SerialNo FROM Tests WHERE DateTime<#5/2/2016 9:05:07 PM#")
        << Entry::Translate << 0
        << QStringLiteral("SELECT DeviceID || '/' || SerialNo FROM Tests WHERE DateTime < '2016-05-02 21:05:07'");
    // a IS b becomes IS NOT DISTINCT FROM, and IS NOT d becomes IS DISTINCT FROM, so NULLs compare
    // as they do in SQLite. Is Null and IS NOT NULL are kept as written.
    QTest::newRow("null-safe IS, tests for NULL kept")
        << QStringLiteral("SELECT * FROM Tests WHERE (a IS b) AND (replace(c, ',', '.') IS NOT d) AND e Is Null "
                          "AND f IS NOT NULL")
        << Entry::Translate << 0
        << QStringLiteral("SELECT * FROM Tests WHERE (a IS NOT DISTINCT FROM b) AND (replace (c, ',', '.') IS DISTINCT "
                          "FROM d) AND e Is Null AND f IS NOT NULL");
    QTest::newRow("delete by key") << QStringLiteral("DELETE FROM Tests WHERE [Counter] IN (2, 5)") << Entry::Translate
                                   << 0 << QStringLiteral("DELETE FROM Tests WHERE \"counter\" IN (2, 5)");
}

// Translate must give one statement and no attachment; Keys and Rows call keySelect and
// columnSelect, the latter with DeviceID and SerialNo in kept order.
void TestJetTranslator::postgres()
{
    QFETCH(QString, jet);
    QFETCH(Entry, entry);
    QFETCH(int, offset);
    QFETCH(QString, sql);
    const SqlDialect &dialect = postgresDialect();
    switch (entry) {
    case Entry::Translate: {
        const jet::Translation t = jet::translate(jet, dialect);
        QVERIFY(t.attachments.isEmpty());
        QCOMPARE(t.statements, QStringList{sql});
        break;
    }
    case Entry::Keys:
        QCOMPARE(jet::keySelect(jet, dialect), sql);
        break;
    case Entry::Rows:
        QCOMPARE(jet::columnSelect(jet, {QStringLiteral("DeviceID"), QStringLiteral("SerialNo")}, jet::RowOrder::Kept,
                                   offset, dialect),
                 sql);
        break;
    }
}

// Exchange files stay files: a server store neither opens one nor makes a
// table, while the file store still does both.
void TestJetTranslator::serverRefuses_data()
{
    // SELECT INTO, whether it names a file or not, gives IntoOnServer; a file named after FROM,
    // JOIN or INSERT INTO gives FileOnServer.
    QTest::addColumn<QString>("jet");
    QTest::addColumn<Fault>("fault");
    QTest::newRow("export to a file")
        << QStringLiteral("Select Tests.* INTO TestsExport IN '/tmp/out.mdb' From Tests where (DeviceID='1')")
        << Fault::IntoOnServer;
    QTest::newRow("import from a file") << QStringLiteral("SELECT * INTO ExportTable FROM TestsExport IN '/tmp/in.mdb'")
                                        << Fault::IntoOnServer;
    QTest::newRow("read another file") << QStringLiteral("SELECT Count(*) FROM TestsExport IN 'a.mdb'")
                                       << Fault::FileOnServer;
    QTest::newRow("join another file")
        << QStringLiteral("SELECT * FROM Tests LEFT JOIN TestsExport IN 'a.mdb' ON Tests.Counter=TestsExport.Counter")
        << Fault::FileOnServer;
    QTest::newRow("append to a file") << QStringLiteral("INSERT INTO TestsExport IN 'b.mdb' SELECT * FROM Tests")
                                      << Fault::FileOnServer;
    QTest::newRow("make a table") << QStringLiteral("SELECT * INTO Copy FROM Tests WHERE SerialNo<>0")
                                  << Fault::IntoOnServer;
}

void TestJetTranslator::serverRefuses()
{
    QFETCH(QString, jet);
    QFETCH(Fault, fault);
    // The same text must still translate for the file store.
    QVERIFY(!jet::translate(jet).statements.isEmpty());
    // The Postgres call is made once to check that it throws, then again to read the error's kind
    // and fault.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, jet::translate(jet, postgresDialect()));
    try {
        jet::translate(jet, postgresDialect());
    } catch (const DatabaseError &error) {
        QCOMPARE(error.kind(), DatabaseError::Kind::QueryText);
        QCOMPARE(error.fault(), fault);
    }
}

PROMILOG_TEST_MAIN(TestJetTranslator)
#include "tst_jettranslator.moc"

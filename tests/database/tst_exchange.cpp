/*
 * Tests for moving breath-test rows between databases through exchange files, driven as a Qt Test
 * class whose slots each get a fresh temporary folder from init() and lose it in cleanup(). The
 * export side is checked through the SQL text built from a FilterState and through
 * exchange::exportTests. The import side is checked through exchange::importTests and
 * exchange::importAccessTable, which must keep Counter local, match known rows on four fields and
 * drop their ExportTable scratch table. Results are read back with rowsOf and compared as field
 * strings, so Counter differences between databases never affect a comparison. The later cases
 * feed in damaged, held, protected or hostile files and expect a refusal that leaves every
 * database unchanged.
 */
#include "TestSupport.h"

#include "DatabaseFixture.h"
#include "database/AccessReader.h"
#include "database/Database.h"
#include "database/Exchange.h"
#include "database/ExchangeStatements.h"
#include "database/ScratchQuery.h"
#include "database/TestRowColumns.h"
#include "database/UntrustedSqlite.h"
#include "workplace/DatabaseWording.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

// Lets FilterState travel through QVariant, which QTest::addColumn<FilterState> and QFETCH need to
// store and fetch data rows.
Q_DECLARE_METATYPE(FilterState)

using Status = ExchangeOutcome::Status;

namespace {

// Everything of a row but Counter, which belongs to the database it lives in.
QString fieldsOf(const TestRow &row)
{
    // The fields are joined with '|' into one string so whole rows compare and sort as text. A
    // null AlcoholContent becomes "<null>", so a null result never compares equal to an empty
    // string.
    return QStringList{row.deviceId, QString::number(row.serialNo), row.dateTime.toStoredText(),
                       row.alcoholContent.isNull() ? QStringLiteral("<null>") : row.alcoholContent,
                       QString::number(row.resultCode), row.testMode}
        .join(QLatin1Char('|'));
}

// Reads every row of Tests in Counter order, so tests can compare rows by position and can expect
// rows added later to come last.
QList<TestRow> rowsOf(Database &database)
{
    QSqlQuery query(database.connection());
    const bool ran = query.exec(QStringLiteral("SELECT %1 FROM Tests ORDER BY Counter").arg(testcolumns::selectList()));
    // A failed read ends the whole test run instead of yielding an empty list that could pass as
    // "no rows".
    if (!ran)
        qFatal("cannot read Tests");
    QList<TestRow> rows;
    while (query.next())
        rows.append(testcolumns::rowFromRecord(query.record()));
    return rows;
}

// Keeps the order of the rows; callers that cannot rely on order sort the result themselves.
QStringList fieldsOfAll(const QList<TestRow> &rows)
{
    QStringList fields;
    for (const TestRow &row : rows)
        fields.append(fieldsOf(row));
    return fields;
}

bool hasTable(Database &database, const QString &table)
{
    // The match ignores letter case, because SQLite table names ignore it too; "exporttable" left
    // behind still counts.
    return database.connection().tables().contains(table, Qt::CaseInsensitive);
}

} // namespace

// Every slot builds its own databases under temp_, so no test sees files left by another.
class TestExchange : public QObject {
    Q_OBJECT

private:
    // Recreated before each test function and destroyed after it, which deletes every file the
    // test made.
    std::unique_ptr<QTemporaryDir> temp_;

    QString path(const QString &name) const { return temp_->filePath(name); }

    // Creates a database file holding the given rows and returns it opened; the caller owns it,
    // and it closes when the pointer goes out of scope.
    std::unique_ptr<Database> openWith(const QString &name, const QList<TestRow> &rows)
    {
        dbfixture::createWith(path(name), rows);
        auto database = std::make_unique<Database>(path(name));
        database->open();
        return database;
    }

    // An exchange file written by hand, as another workplace might have.
    QString exchangeFile(const QString &name, const QStringList &inserts)
    {
        // Counter comes first, as in a real export; the column list follows Tests, and each entry
        // in inserts must supply the values for all seven columns in this order.
        QStringList statements{QStringLiteral("CREATE TABLE TestsExport (Counter INT, DeviceID TEXT, SerialNo INT,"
                                              " DateTime TEXT, AlcoholContent TEXT, ResultCode INT, TestMode TEXT)")};
        for (const QString &values : inserts)
            statements.append(QStringLiteral("INSERT INTO TestsExport VALUES (%1)").arg(values));
        dbfixture::execRaw(path(name), statements);
        return path(name);
    }

    // The seven rows cover a test numbered 0, Cyrillic text, a second instrument and times on
    // either side of midnight. The May filter and the match tests depend on these exact values and
    // positions.
    static QList<TestRow> sampleRows()
    {
        using dbfixture::row;
        return {
            row(QStringLiteral("123-A391"), 1, QStringLiteral("2016-05-11 23:59:59")),
            row(QStringLiteral("123-A391"), 2, QStringLiteral("2016-05-12 00:00:00"), 1, QStringLiteral("0.412")),
            row(QStringLiteral("123-A391"), 0, QStringLiteral("2016-05-14 10:20:30"), 2, QStringLiteral("Тест")),
            row(QStringLiteral("456-A391"), 3, QStringLiteral("2016-05-15 08:00:00")),
            row(QStringLiteral("123-A391"), 4, QStringLiteral("2016-05-18 17:45:01"), 4, QStringLiteral("---"), QStringLiteral("Отказ")),
            row(QStringLiteral("123-A391"), 5, QStringLiteral("2016-05-19 00:00:00")),
            row(QStringLiteral("123-A391"), 6, QStringLiteral("2016-05-19 00:00:01")),
        };
    }

    // Dates run from 12 to 18 May. Traced against sampleRows: row 0 (11 May 23:59:59) and row 6
    // (19 May 00:00:01) fall outside, row 5 (19 May 00:00:00) falls inside, and row 3 drops out
    // only when the device is "123-A391". That leaves rows 1, 2, 4 and 5.
    static FilterState mayFilter(const QString &device)
    {
        FilterState filter;
        filter.dateFilterOn = true;
        filter.from = QDate(2016, 5, 12);
        filter.to = QDate(2016, 5, 18);
        // Index 0 is paired with an empty device text; any non-empty device sets index 1, which
        // the statements below expect to add a DeviceID condition.
        filter.deviceIndex = device.isEmpty() ? 0 : 1;
        filter.deviceText = device;
        return filter;
    }

private slots:
    void init()
    {
        temp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(temp_->isValid());
    }

    void cleanup() { temp_.reset(); }

    // Each row pairs a target file and a filter with the exact statement text expected, so spacing
    // and letter case matter.
    void buildsTheExportStatementFromTheFilter_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<FilterState>("filter");
        QTest::addColumn<QString>("statement");
        // The upper bound is written as 05/19/2016, the day after the filter's last day, with
        // dates in month/day/year order between # signs.
        QTest::newRow("dates and instrument")
            << QStringLiteral("D:\\out\\18.05.2016.mdb") << mayFilter(QStringLiteral("123-A391"))
            << QStringLiteral("Select Tests.* INTO TestsExport IN 'D:\\out\\18.05.2016.mdb' From Tests where ( "
                              "(Tests.DateTime>=#05/12/2016#) AND (Tests.DateTime<=#05/19/2016#) AND (DeviceID='123-A391') )");
        // An empty device text leaves out the DeviceID condition and keeps only the two date
        // conditions.
        QTest::newRow("dates only") << QStringLiteral("/tmp/a.mdb") << mayFilter(QString())
                                    << QStringLiteral("Select Tests.* INTO TestsExport IN '/tmp/a.mdb' From Tests where ( "
                                                      "(Tests.DateTime>=#05/12/2016#) AND (Tests.DateTime<=#05/19/2016#) )");
        // Turning off the date filter keeps the device from mayFilter, so only the DeviceID
        // condition remains in the where clause.
        FilterState deviceOnly = mayFilter(QStringLiteral("456-A391"));
        deviceOnly.dateFilterOn = false;
        QTest::newRow("instrument only")
            << QStringLiteral("/tmp/a.mdb") << deviceOnly
            << QStringLiteral("Select Tests.* INTO TestsExport IN '/tmp/a.mdb' From Tests where ( (DeviceID='456-A391') )");
        // A default FilterState yields no where clause at all, and the apostrophe in the path is
        // doubled so the quoted file name stays one SQL literal.
        QTest::newRow("everything, apostrophe in the name")
            << QStringLiteral("/tmp/O'Brien/x.mdb") << FilterState{}
            << QStringLiteral("Select Tests.* INTO TestsExport IN '/tmp/O''Brien/x.mdb' From Tests");
    }

    void buildsTheExportStatementFromTheFilter()
    {
        QFETCH(QString, file);
        QFETCH(FilterState, filter);
        QFETCH(QString, statement);
        // Only the statement text is checked; no database is touched.
        QCOMPARE(exportStatement(file, filter), statement);
    }

    void buildsTheImportStatements()
    {
        // The apostrophe in the path is doubled here just as in the export statement.
        QCOMPARE(importStatement(QStringLiteral("/home/o'neil/18.05.2016.mdb")),
                 QStringLiteral("SELECT * INTO ExportTable FROM TestsExport IN '/home/o''neil/18.05.2016.mdb'"));
        // Fields are named so that Counter stays with the receiving database;
        // the match is the old one made independent of the sender's settings.
        const QString append = appendStatement();
        // The expected text includes the exact run of spaces and tabs between clauses, so any
        // change to the whitespace in the statement fails this comparison.
        const QString gap = QStringLiteral(" \t\t\t\t\t\t\t\t  ");
        // Each join condition uses IS rather than =, so two NULLs count as equal. AlcoholContent
        // is compared with commas turned into dots, so "0,412" and "0.412" match. A row counts as
        // new only when the LEFT JOIN finds no Tests row, which leaves Tests.Counter null.
        QCOMPARE(append,
                 QStringLiteral("INSERT INTO Tests (DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode)"
                                "  \t\t\t\t\t\t\t\t  SELECT ExportTable.DeviceID, ExportTable.SerialNo,"
                                " ExportTable.DateTime, ExportTable.AlcoholContent, ExportTable.ResultCode,"
                                " ExportTable.TestMode")
                     + gap + QStringLiteral("FROM ExportTable LEFT JOIN Tests ON") + gap
                     + QStringLiteral("(Tests.SerialNo IS ExportTable.SerialNo) AND") + gap
                     + QStringLiteral("(Tests.DeviceID IS ExportTable.DeviceID) AND") + gap
                     + QStringLiteral("(Tests.DateTime IS ExportTable.DateTime) AND") + gap
                     + QStringLiteral("(replace(Tests.AlcoholContent, ',', '.') IS replace(ExportTable.AlcoholContent, ',', '.'))")
                     + gap + QStringLiteral("WHERE (Tests.Counter Is Null);"));
    }

    // The filtered tests, those numbered 0 included, reach an empty
    // database with every field intact.
    void roundTripKeepsTheFilteredRows()
    {
        // The source holds all seven sample rows; the export must take only the four chosen by
        // mayFilter("123-A391").
        auto source = openWith(QStringLiteral("source.mdb"), sampleRows());
        const QString file = path(QStringLiteral("18.05.2016.mdb"));
        const ExchangeOutcome exported = exchange::exportTests(*source, mayFilter(QStringLiteral("123-A391")), file);
        QCOMPARE(exported.status, Status::Exported);
        // Four, namely sample rows 1, 2, 4 and 5, as traced in mayFilter.
        QCOMPARE(exported.read, 4);
        QCOMPARE(workplace::message(exported), QStringLiteral("Экспортировано 4 записей."));
        // The exported file is checked as a SQLite file even though its name ends in .mdb.
        QCOMPARE(detectFileKind(file), ExchangeFileKind::Sqlite);

        auto target = openWith(QStringLiteral("target.mdb"), {});
        const ExchangeOutcome imported = exchange::importTests(*target, file);
        QCOMPARE(imported.status, Status::Imported);
        // The message names both counts: all 4 rows read, and all 4 new because the target started
        // empty.
        QCOMPARE(workplace::message(imported), QStringLiteral("Импортировано 4 записей. Из них новых 4."));

        // The export has no ORDER BY, so the rows may come in any order.
        const QList<TestRow> all = sampleRows();
        // The same four rows, built from the originals, so each field, including the null results
        // and the Cyrillic texts, must arrive unchanged.
        QStringList expected = fieldsOfAll({all.at(1), all.at(2), all.at(4), all.at(5)});
        QStringList actual = fieldsOfAll(rowsOf(*target));
        expected.sort();
        actual.sort();
        QCOMPARE(actual, expected);
        // The import must drop its scratch table once it is done.
        QVERIFY(!hasTable(*target, QStringLiteral("ExportTable")));
        // The export must not take rows out of the source.
        QCOMPARE(rowsOf(*source).size(), all.size());
    }

    void exportWithoutFilterTakesTheWholeTable()
    {
        auto source = openWith(QStringLiteral("source.mdb"), sampleRows());
        const ExchangeOutcome exported = exchange::exportTests(*source, FilterState{}, path(QStringLiteral("all.mdb")));
        // With no filter every one of the seven sample rows is exported.
        QCOMPARE(exported.read, sampleRows().size());
    }

    void importingTheSameFileAgainAddsNothing()
    {
        auto source = openWith(QStringLiteral("source.mdb"), sampleRows());
        const QString file = path(QStringLiteral("all.mdb"));
        QCOMPARE(exchange::exportTests(*source, FilterState{}, file).status, Status::Exported);

        // Importing a file back into the database it came from finds all seven rows already
        // present, so the message reports 7 read and 0 new.
        const ExchangeOutcome intoItsOwnSource = exchange::importTests(*source, file);
        QCOMPARE(workplace::message(intoItsOwnSource), QStringLiteral("Импортировано 7 записей. Из них новых 0."));

        auto target = openWith(QStringLiteral("target.mdb"), {});
        // An empty target takes all seven rows the first time.
        QCOMPARE(exchange::importTests(*target, file).added, 7);
        const ExchangeOutcome second = exchange::importTests(*target, file);
        QCOMPARE(second.status, Status::Imported);
        // The second import still reads all seven rows but matches each one, so the count of rows
        // in Tests stays at 7.
        QCOMPARE(second.read, 7);
        QCOMPARE(second.added, 0);
        QCOMPARE(rowsOf(*target).size(), 7);
    }

    // ResultCode and TestMode take no part in the match. Instrument numbers
    // match in any letter case, results with either decimal separator, and a
    // missing field matches a missing one, so a second import adds nothing.
    void matchesOnFourFieldsOnly_data()
    {
        // Each row gives the INSERT values for a hand-written exchange file and the number of rows
        // expected to be added by the first and by a second import into the sample rows.
        QTest::addColumn<QStringList>("inserts");
        QTest::addColumn<int>("firstAdded");
        QTest::addColumn<int>("secondAdded");
        // Both rows are new to the sample rows and identical to each other, and both are expected
        // to be added. The second import then finds them and adds none.
        QTest::newRow("two identical new rows")
            << QStringList{QStringLiteral("1, '9-A391', 7, '2016-05-18 10:00:00', '0.000', 0, 'Авто'"),
                           QStringLiteral("2, '9-A391', 7, '2016-05-18 10:00:00', '0.000', 0, 'Авто'")}
            << 2 << 0;
        // The following three cases put NULL into a matched field; IS lets the stored NULL match
        // the incoming NULL, so the second import adds nothing.
        QTest::newRow("null result") << QStringList{QStringLiteral("1, '9-A391', 7, '2016-05-18 10:00:00', NULL, 0, 'Авто'")}
                                     << 1 << 0;
        QTest::newRow("null date/time") << QStringList{QStringLiteral("1, '9-A391', 7, NULL, '0.000', 0, 'Авто'")}
                                        << 1 << 0;
        QTest::newRow("null instrument and number")
            << QStringList{QStringLiteral("1, NULL, NULL, '2016-05-18 10:00:00', '0.000', 0, 'Авто'")} << 1 << 0;
        // Matches sample row 1 ("0.412") once the comma is replaced with a dot, so nothing is
        // added.
        QTest::newRow("known test with a decimal comma")
            << QStringList{QStringLiteral("1, '123-A391', 2, '2016-05-12 00:00:00', '0,412', 1, 'Авто'")} << 0 << 0;
        // The instrument differs from sample row 1 only in letter case and is expected to match
        // it.
        QTest::newRow("known test in lower case")
            << QStringList{QStringLiteral("1, '123-a391', 2, '2016-05-12 00:00:00', '0.412', 1, 'Авто'")} << 0 << 0;
        // Same instrument, number and time as sample row 1, but the result differs by 0.001, which
        // makes it a new row.
        QTest::newRow("known test with another result")
            << QStringList{QStringLiteral("1, '123-A391', 2, '2016-05-12 00:00:00', '0.413', 1, 'Авто'")} << 1 << 0;
        // Instrument, number and time are those of sample row 0, the row also matches it on
        // result, and only ResultCode and TestMode differ, so it counts as known.
        QTest::newRow("known test with another result code and mode")
            << QStringList{QStringLiteral("1, '123-A391', 1, '2016-05-11 23:59:59', '0.000', 5, 'Ручной'")} << 0 << 0;
        // Same instrument and number as sample row 0 but at 12 May 00:00:00 instead of 11 May
        // 23:59:59, so the time alone makes it new.
        QTest::newRow("known test one second later")
            << QStringList{QStringLiteral("1, '123-A391', 1, '2016-05-12 00:00:00', '0.000', 0, 'Авто'")} << 1 << 0;
    }

    void matchesOnFourFieldsOnly()
    {
        QFETCH(QStringList, inserts);
        QFETCH(int, firstAdded);
        QFETCH(int, secondAdded);
        auto target = openWith(QStringLiteral("target.mdb"), sampleRows());
        const QString file = exchangeFile(QStringLiteral("other.mdb"), inserts);
        const ExchangeOutcome first = exchange::importTests(*target, file);
        QCOMPARE(first.status, Status::Imported);
        // Every row in the file is read, whether or not it ends up added.
        QCOMPARE(first.read, inserts.size());
        QCOMPARE(first.added, firstAdded);
        QCOMPARE(exchange::importTests(*target, file).added, secondAdded);
        // Seven sample rows plus everything both imports added; any duplicate from the second
        // import would raise this count.
        QCOMPARE(rowsOf(*target).size(), sampleRows().size() + firstAdded + secondAdded);
    }

    // The other workplace's Counter values are its own: here they would
    // collide with existing rows.
    void importedRowsGetCountersOfTheirOwn()
    {
        auto target = openWith(QStringLiteral("target.mdb"), sampleRows());
        // Taken in Counter order, so the rows below can be compared by position.
        const QList<TestRow> before = rowsOf(*target);
        const QString file = exchangeFile(QStringLiteral("other.mdb"),
                                          {QStringLiteral("1, '9-A391', 1, '2016-06-01 09:00:00', '0.100', 1, 'Авто'"),
                                           QStringLiteral("2, '9-A391', 2, '2016-06-01 09:05:00', '0.000', 0, 'Авто'")});
        const ExchangeOutcome imported = exchange::importTests(*target, file);
        QCOMPARE(imported.status, Status::Imported);
        QCOMPARE(imported.added, 2);

        const QList<TestRow> after = rowsOf(*target);
        QCOMPARE(after.size(), before.size() + 2);
        // The existing rows must keep both their Counter and their fields, even though the file's
        // Counter values 1 and 2 could collide with theirs.
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after.at(i).counter, before.at(i).counter);
            QCOMPARE(fieldsOf(after.at(i)), fieldsOf(before.at(i)));
        }
        // The first imported row gets a Counter above every old one, so the imported rows sort
        // after the existing ones.
        QVERIFY(after.at(before.size()).counter > before.last().counter);
        QCOMPARE(after.last().deviceId, QStringLiteral("9-A391"));
    }

    // Fields are taken by name: another order or a missing Counter is no
    // reason to refuse a file, nor to put values into the wrong columns.
    void takesFieldsByName()
    {
        auto target = openWith(QStringLiteral("target.mdb"), {});
        const QString file = path(QStringLiteral("reordered.mdb"));
        // The columns come in another order and Counter is absent. The single row must still land
        // with 12 as SerialNo and '0.300' as AlcoholContent.
        dbfixture::execRaw(file, {QStringLiteral("CREATE TABLE TestsExport (TestMode TEXT, DateTime TEXT, ResultCode INT,"
                                                 " AlcoholContent TEXT, SerialNo INT, DeviceID TEXT)"),
                                  QStringLiteral("INSERT INTO TestsExport VALUES ('Авто', '2016-06-01 09:00:00', 1, '0.300', 12, '9-A391')")});
        const ExchangeOutcome imported = exchange::importTests(*target, file);
        QCOMPARE(imported.status, Status::Imported);
        QCOMPARE(imported.added, 1);
        // The expected row is built with the fields in Tests order, so any value that went into
        // the wrong column shows up here.
        QCOMPARE(fieldsOfAll(rowsOf(*target)),
                 QStringList{fieldsOf(dbfixture::row(QStringLiteral("9-A391"), 12, QStringLiteral("2016-06-01 09:00:00"), 1,
                                                     QStringLiteral("0.300")))});
    }

    // A real Access TestsExport as the reader hands it over, in its own
    // column order and with the other workplace's Counter values.
    void importsAccessTablesLikeExchangeFiles()
    {
        // The column types an Access reader would report: integers as qint64, dates as QDateTime.
        const QMetaType integer = QMetaType::fromType<qint64>();
        const QMetaType text = QMetaType::fromType<QString>();
        const QMetaType dateTime = QMetaType::fromType<QDateTime>();
        AccessTable table;
        // Counter comes first and TestMode second, unlike Tests, so the import has to find each
        // value by column name.
        table.columns = {{QStringLiteral("Counter"), integer},        {QStringLiteral("TestMode"), text},
                         {QStringLiteral("DeviceID"), text},          {QStringLiteral("SerialNo"), integer},
                         {QStringLiteral("DateTime"), dateTime},      {QStringLiteral("AlcoholContent"), text},
                         {QStringLiteral("ResultCode"), integer}};
        // Builds a 2016-05-day timestamp on the hour; stamp(20, 9) is 20 May 09:00:00.
        const auto stamp = [](int day, int hour) { return QVariant(QDateTime(QDate(2016, 5, day), QTime(hour, 0))); };
        // Three rows: one matching sample row 4 and two new rows from instrument 777-A391. The
        // third row holds typed null QVariants for TestMode, AlcoholContent and ResultCode.
        table.rows = {
            // Known here: sample row 4 (123-A391, 4, 18 May 17:45:01, "---").
            {QVariant::fromValue<qint64>(1), QStringLiteral("Отказ"), QStringLiteral("123-A391"), QVariant::fromValue<qint64>(4),
             QVariant(QDateTime(QDate(2016, 5, 18), QTime(17, 45, 1))), QStringLiteral("---"), QVariant::fromValue<qint64>(4)},
            {QVariant::fromValue<qint64>(2), QStringLiteral("Авто"), QStringLiteral("777-A391"), QVariant::fromValue<qint64>(1),
             stamp(20, 9), QStringLiteral("0.210"), QVariant::fromValue<qint64>(1)},
            {QVariant::fromValue<qint64>(3), QVariant(text), QStringLiteral("777-A391"), QVariant::fromValue<qint64>(2),
             stamp(20, 10), QVariant(text), QVariant(integer)},
        };
        auto target = openWith(QStringLiteral("target.mdb"), sampleRows());

        // 3 read, 2 new: the first row matches sample row 4 on instrument, number, time and
        // result.
        const ExchangeOutcome first = exchange::importAccessTable(*target, table);
        QCOMPARE(workplace::message(first), QStringLiteral("Импортировано 3 записей. Из них новых 2."));
        const QList<TestRow> rows = rowsOf(*target);
        QCOMPARE(rows.size(), sampleRows().size() + 2);
        // The QDateTime value is expected to be stored in the same text form the fixture uses,
        // "2016-05-20 09:00:00".
        QCOMPARE(fieldsOf(rows.at(rows.size() - 2)),
                 fieldsOf(dbfixture::row(QStringLiteral("777-A391"), 1, QStringLiteral("2016-05-20 09:00:00"), 1,
                                         QStringLiteral("0.210"))));
        // A null QVariant must reach Tests as SQL NULL, not as an empty string.
        QVERIFY(rows.last().alcoholContent.isNull());
        QVERIFY(rows.last().testMode.isNull());

        // The row without a result matches its own copy from the first import.
        const ExchangeOutcome second = exchange::importAccessTable(*target, table);
        // The rows with null fields match their earlier copies through IS, so nothing new is
        // added.
        QCOMPARE(workplace::message(second), QStringLiteral("Импортировано 3 записей. Из них новых 0."));

        // Index 2 is the DeviceID column; renaming it leaves the table without a field the import
        // needs.
        table.columns[2].name = QStringLiteral("Instrument");
        QCOMPARE(exchange::importAccessTable(*target, table).status, Status::ImportFailed);
        // The failed import leaves the row count where the second import left it and drops its
        // scratch table.
        QCOMPARE(rowsOf(*target).size(), sampleRows().size() + 2);
        QVERIFY(!hasTable(*target, QStringLiteral("ExportTable")));
    }

    void refusesFilesWithoutUsableTestsExport_data()
    {
        // Rows other than the two fixture files hold a keyword that the test function turns into a
        // file under the temporary folder.
        QTest::addColumn<QString>("file");
        QTest::newRow("SQLite file without TestsExport") << QStringLiteral("sqlite-other");
        QTest::newRow("TestsExport without a result column") << QStringLiteral("sqlite-narrow");
        QTest::newRow("text file") << QStringLiteral("text");
        QTest::newRow("empty file") << QStringLiteral("empty");
        QTest::newRow("missing file") << QStringLiteral("missing");
        // Real Access files from the fixtures folder, one from each Jet version, neither with a
        // TestsExport table.
        QTest::newRow("Jet 3 file without TestsExport") << testsupport::fixturesDir() + QStringLiteral("/nwind.mdb");
        QTest::newRow("Jet 4 file without TestsExport") << testsupport::fixturesDir() + QStringLiteral("/DateTestDatabase.mdb");
    }

    void refusesFilesWithoutUsableTestsExport()
    {
        QFETCH(QString, file);
        auto target = openWith(QStringLiteral("target.mdb"), sampleRows());
        // Opened before the file is made, so the target exists whatever happens to the file.
        if (file == QLatin1String("sqlite-other")) {
            file = path(QStringLiteral("other.mdb"));
            dbfixture::execRaw(file, {QStringLiteral("CREATE TABLE Orders (Id INTEGER)"), QStringLiteral("INSERT INTO Orders VALUES (1)")});
        } else if (file == QLatin1String("sqlite-narrow")) {
            file = path(QStringLiteral("narrow.mdb"));
            // This table has every needed field except AlcoholContent.
            dbfixture::execRaw(file, {QStringLiteral("CREATE TABLE TestsExport (Counter INT, DeviceID TEXT, SerialNo INT,"
                                                     " DateTime TEXT, ResultCode INT, TestMode TEXT)"),
                                      QStringLiteral("INSERT INTO TestsExport VALUES (1, '9-A391', 1, '2016-06-01 09:00:00', 0, 'Авто')")});
        } else if (file == QLatin1String("text") || file == QLatin1String("empty")) {
            // Opening with WriteOnly creates the file; for "empty" nothing is written, so it stays
            // at zero bytes.
            QFile text(path(file + QStringLiteral(".mdb")));
            QVERIFY(text.open(QIODevice::WriteOnly));
            if (file == QLatin1String("text"))
                text.write("Counter;DeviceID\n1;9-A391\n");
            file = text.fileName();
        } else if (file == QLatin1String("missing")) {
            // Only the path is built; no file is created there.
            file = path(QStringLiteral("missing.mdb"));
        }
        // Taken as field strings in Counter order, so any change in content, order or count shows
        // up below.
        const QStringList before = fieldsOfAll(rowsOf(*target));
        const ExchangeOutcome outcome = exchange::importTests(*target, file);
        QCOMPARE(outcome.status, Status::ImportFailed);
        // Every kind of unusable file gets the same general import error message.
        QCOMPARE(workplace::message(outcome), QStringLiteral("Ошибка импорта данных!"));
        QCOMPARE(fieldsOfAll(rowsOf(*target)), before);
        QVERIFY(!hasTable(*target, QStringLiteral("ExportTable")));
    }

    void leftoverScratchTableDoesNotStopAnImport()
    {
        auto target = openWith(QStringLiteral("target.mdb"), {});
        QSqlQuery query(target->connection());
        // An ExportTable with an unrelated column, as a scratch table left by an interrupted
        // import might look.
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE ExportTable (Whatever TEXT)")));
        const QString file = exchangeFile(QStringLiteral("other.mdb"), {QStringLiteral("1, '9-A391', 7, '2016-05-18 10:00:00', '0.000', 0, 'Авто'")});
        // The import still adds the one row, so the leftover table must not block the copy or mix
        // its column into the data.
        QCOMPARE(exchange::importTests(*target, file).added, 1);
        QVERIFY(!hasTable(*target, QStringLiteral("ExportTable")));
    }

    void namesWithApostrophesExportAndImport()
    {
        // Both the folder and the file name carry apostrophes, which every statement has to double
        // to keep its quoted path intact.
        QVERIFY(QDir(temp_->path()).mkpath(QStringLiteral("O'Brien's tests")));
        const QString file = path(QStringLiteral("O'Brien's tests/it's 18.05.2016.mdb"));
        auto source = openWith(QStringLiteral("source.mdb"), sampleRows());
        const ExchangeOutcome exported = exchange::exportTests(*source, FilterState{}, file);
        QCOMPARE(exported.status, Status::Exported);
        QCOMPARE(exported.read, sampleRows().size());

        auto target = openWith(QStringLiteral("target.mdb"), {});
        const ExchangeOutcome imported = exchange::importTests(*target, file);
        QCOMPARE(imported.status, Status::Imported);
        QCOMPARE(imported.added, sampleRows().size());
        QStringList expected = fieldsOfAll(sampleRows());
        QStringList actual = fieldsOfAll(rowsOf(*target));
        // Sorted because the export has no ORDER BY.
        expected.sort();
        actual.sort();
        QCOMPARE(actual, expected);
    }

    // On Linux the open database could be deleted and replaced: refuse it,
    // however its name is spelled.
    void refusesTheOpenDatabaseAsTarget_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same path") << QStringLiteral("prom.mdb");
        QTest::newRow("through another folder") << QStringLiteral("sub/../prom.mdb");
        QTest::newRow("through a link") << QStringLiteral("link.mdb");
    }

    void refusesTheOpenDatabaseAsTarget()
    {
        QFETCH(QString, spelling);
        auto database = openWith(QStringLiteral("prom.mdb"), sampleRows());
        QVERIFY(QDir(temp_->path()).mkpath(QStringLiteral("sub")));
        // The link points at the open database, so all three spellings lead to the same file.
        QVERIFY(QFile::link(path(QStringLiteral("prom.mdb")), path(QStringLiteral("link.mdb"))));

        // The export is refused as CannotCreate, and the checks below confirm the database kept
        // its rows and is still a SQLite file.
        const ExchangeOutcome outcome = exchange::exportTests(*database, FilterState{}, path(spelling));
        QCOMPARE(outcome.status, Status::CannotCreate);
        QCOMPARE(workplace::message(outcome), QStringLiteral("Невозможно создать базу данных!"));
        QCOMPARE(fieldsOfAll(rowsOf(*database)), fieldsOfAll(sampleRows()));
        QCOMPARE(detectFileKind(path(QStringLiteral("prom.mdb"))), ExchangeFileKind::Sqlite);

        // Using the open database as the import source is refused too, with the import's message.
        const ExchangeOutcome asSource = exchange::importTests(*database, path(spelling));
        QCOMPARE(asSource.status, Status::ImportFailed);
        QCOMPARE(workplace::message(asSource), QStringLiteral("Ошибка импорта данных!"));
        QCOMPARE(fieldsOfAll(rowsOf(*database)), fieldsOfAll(sampleRows()));
    }

    void exportReplacesAnExistingFile()
    {
        const QString file = path(QStringLiteral("old.mdb"));
        // The existing file holds only a table named Leftover.
        dbfixture::execRaw(file, {QStringLiteral("CREATE TABLE Leftover (Id INTEGER)")});
        auto source = openWith(QStringLiteral("source.mdb"), sampleRows());
        // Five rows: the May dates without a device keep sample rows 1 to 5, including row 3 from
        // instrument 456-A391.
        QCOMPARE(exchange::exportTests(*source, mayFilter(QString()), file).read, 5);

        const QString name = QStringLiteral("check");
        {
            // Opens the file on a separately named connection so the check does not touch any
            // other connection the test uses.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            // Only TestsExport is left, so the export replaced the old file rather than adding a
            // table to it.
            QCOMPARE(db.tables(), QStringList{QStringLiteral("TestsExport")});
            db.close();
        }
        // Called after the block so that db has been destroyed, because Qt warns when a connection
        // is removed while a QSqlDatabase still uses it.
        QSqlDatabase::removeDatabase(name);
    }

    void exportIntoAMissingFolderCannotCreate()
    {
        auto source = openWith(QStringLiteral("source.mdb"), sampleRows());
        // The folder chain does not exist, and the export is expected to report CannotCreate
        // rather than an export failure.
        const ExchangeOutcome outcome = exchange::exportTests(*source, FilterState{}, path(QStringLiteral("no/such/folder/x.mdb")));
        QCOMPARE(outcome.status, Status::CannotCreate);
        QCOMPARE(workplace::message(outcome), QStringLiteral("Невозможно создать базу данных!"));
    }

    // A failing export must not leave an empty file that looks like a
    // finished one.
    void failedExportLeavesNoFile()
    {
        auto source = openWith(QStringLiteral("source.mdb"), sampleRows());
        QSqlQuery query(source->connection());
        // With Tests gone the export query cannot run, which forces the export to fail after its
        // target has been chosen.
        QVERIFY(query.exec(QStringLiteral("DROP TABLE Tests")));
        const QString file = path(QStringLiteral("broken.mdb"));
        const ExchangeOutcome outcome = exchange::exportTests(*source, FilterState{}, file);
        QCOMPARE(outcome.status, Status::ExportFailed);
        QVERIFY(!workplace::message(outcome).isEmpty());
        // The target file must be gone, not left empty or half written.
        QVERIFY(!QFile::exists(file));
    }

    // The match must look rows up through an index of Tests, never compare
    // every pair of rows.
    void appendLooksTestsUpThroughAnIndex()
    {
        auto target = openWith(QStringLiteral("target.mdb"), sampleRows());
        const QString file = exchangeFile(QStringLiteral("other.mdb"), {QStringLiteral("1, '9-A391', 7, '2016-05-18 10:00:00', '0.000', 0, 'Авто'")});
        // Runs the real import statement on the target so ExportTable exists and the query plan
        // below is for real tables.
        ScratchQuery scratch(*target);
        scratch.execute(importStatement(file));
        QSqlQuery query(target->connection());
        // Column 3 of SQLite's EXPLAIN QUERY PLAN output is the detail text for each step.
        QVERIFY(query.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + appendStatement()));
        QStringList plan;
        while (query.next())
            plan.append(query.value(3).toString());
        // Drops the scratch table by hand, because only the import statement was run here, not a
        // whole import.
        scratch.execute(dropScratchStatement());
        const QString text = plan.join(QLatin1Char('\n'));
        // The plan must search Tests through a stored index; "SCAN Tests" would mean reading every
        // row, and "AUTOMATIC" would mean SQLite built a temporary index for this query.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("SEARCH Tests USING (COVERING )?INDEX"))), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("SCAN Tests")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("AUTOMATIC")), qPrintable(text));
    }

    // On Linux deleting needs only a writable folder: a protected file and a
    // database another copy of the program holds must survive an export.
    void refusesTargetsThatAreProtectedOrHeld_data()
    {
        // false makes the target file read-only; true keeps it open in a second Database, as
        // another workplace would.
        QTest::addColumn<bool>("held");
        QTest::newRow("read-only file") << false;
        QTest::newRow("database held by another workplace") << true;
    }

    void refusesTargetsThatAreProtectedOrHeld()
    {
        QFETCH(bool, held);
        auto source = openWith(QStringLiteral("source.mdb"), sampleRows());
        const QString target = path(QStringLiteral("shared.mdb"));
        // The target already holds one row, so the check after the export can tell whether its
        // contents survived.
        dbfixture::createWith(target, {dbfixture::row(QStringLiteral("9-A391"), 1, QStringLiteral("2016-06-01 09:00:00"))});
        std::unique_ptr<Database> holder;
        if (held) {
            holder = std::make_unique<Database>(target);
            holder->open();
        } else {
            // Only read permission is set, so the file itself cannot be written, though its folder
            // still can.
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadUser));
        }
        // The file's bytes are taken before the export so any change at all can be detected
        // afterwards.
        QFile before(target);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        const ExchangeOutcome outcome = exchange::exportTests(*source, FilterState{}, target);
        QCOMPARE(outcome.status, Status::CannotCreate);
        QCOMPARE(workplace::message(outcome), QStringLiteral("Невозможно создать базу данных!"));
        QFile after(target);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
        // The holding connection must still read its single row, so the file it has open was not
        // replaced underneath it.
        if (holder)
            QCOMPARE(rowsOf(*holder).size(), 1);
    }

    // Exchange files come from strangers: a schema that never finishes,
    // computes values or carries oversized ones is refused with the import's
    // message, quickly, and leaves the database as it was.
    void refusesHostileExchangeFiles_data()
    {
        QTest::addColumn<QStringList>("statements");
        // The columns every hostile TestsExport below produces, with n supplying SerialNo.
        const QString columns = QStringLiteral("'9-A391' AS DeviceID, n AS SerialNo, '2016-06-01 09:00:00' AS DateTime,"
                                               " '0.000' AS AlcoholContent, 0 AS ResultCode, 'Авто' AS TestMode");
        // A view whose recursive query never ends; reading it must be stopped by the time budget.
        QTest::newRow("view over an endless recursive query")
            << QStringList{QStringLiteral("CREATE VIEW TestsExport AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL"
                                          " SELECT n + 1 FROM r) SELECT %1 FROM r").arg(columns)};
        // A plain view over a normal table, refused even though it computes nothing dangerous.
        QTest::newRow("plain view")
            << QStringList{QStringLiteral("CREATE TABLE t (n INT)"), QStringLiteral("INSERT INTO t VALUES (1)"),
                           QStringLiteral("CREATE VIEW TestsExport AS SELECT %1 FROM t").arg(columns)};
        // A generated column whose value would be 800,000,000 hex characters, since hex gives two
        // characters per zero byte of the 400,000,000-byte blob.
        QTest::newRow("result computed by the file")
            << QStringList{QStringLiteral("CREATE TABLE TestsExport (DeviceID TEXT, SerialNo INT, DateTime TEXT,"
                                          " AlcoholContent AS (hex(zeroblob(400000000))), ResultCode INT, TestMode TEXT)"),
                           QStringLiteral("INSERT INTO TestsExport (DeviceID, SerialNo) VALUES ('9-A391', 1)")};
        // The TestMode value is 4,000,000 characters long, two per byte of the 2,000,000-byte
        // blob.
        QTest::newRow("field of 4 MB")
            << QStringList{QStringLiteral("CREATE TABLE TestsExport (DeviceID TEXT, SerialNo INT, DateTime TEXT,"
                                          " AlcoholContent TEXT, ResultCode INT, TestMode TEXT)"),
                           QStringLiteral("INSERT INTO TestsExport VALUES ('9-A391', 1, '2016-06-01 09:00:00',"
                                          " '0.000', 0, hex(zeroblob(2000000)))")};
    }

    void refusesHostileExchangeFiles()
    {
        QFETCH(QStringList, statements);
        auto target = openWith(QStringLiteral("target.mdb"), sampleRows());
        const QString file = path(QStringLiteral("hostile.mdb"));
        // The statements run on a separate file, never on the target database.
        dbfixture::execRaw(file, statements);
        const ExchangeOutcome outcome = exchange::importTests(*target, file);
        QCOMPARE(outcome.status, Status::ImportFailed);
        QCOMPARE(workplace::message(outcome), QStringLiteral("Ошибка импорта данных!"));
        // The target must still hold exactly the sample rows in Counter order.
        QCOMPARE(fieldsOfAll(rowsOf(*target)), fieldsOfAll(sampleRows()));
        QVERIFY(!hasTable(*target, QStringLiteral("ExportTable")));
    }

    // Whatever a file makes a statement do, it stops once its budget is
    // spent, and the connection's settings come back afterwards.
    void untrustedReadsStopAtTheirBudget()
    {
        auto target = openWith(QStringLiteral("target.mdb"), {});
        const QString endless = QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)"
                                               " SELECT count(*) FROM r");
        {
            // The guard limits what statements on this connection may do for 200 ms while it is in
            // scope.
            const untrusted::Guard guard(target->connection(), std::chrono::milliseconds(200));
            QSqlQuery query(target->connection());
            // The endless count must fail and leave an error rather than run on.
            QVERIFY(!query.exec(endless));
            QVERIFY(query.lastError().isValid());
        }
        QSqlQuery query(target->connection());
        // After the guard's scope ends, a 4,000,000-character value must be allowed again; this
        // shows the connection's settings were put back.
        QVERIFY(query.exec(QStringLiteral("SELECT length(hex(zeroblob(2000000)))")));
        QVERIFY(query.next());
        // hex turns each of the 2,000,000 zero bytes into two characters, giving 4,000,000.
        QCOMPARE(query.value(0).toInt(), 4000000);
    }
};

// Generates the main function that runs TestExchange; the moc include that follows supplies the
// meta-object code its Q_OBJECT and slots need.
PROMILOG_TEST_MAIN(TestExchange)
#include "tst_exchange.moc"

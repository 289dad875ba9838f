/*
 * Checks importedRows and importedColumns, which turn a TestsExport table into rows laid out as in
 * Tests. Columns are found by name whatever their order and letter case. Extra ones such as
 * Counter and Remark are left out. Each value is converted to its storage type, and the date/time
 * is written as text. Each slot starts from the same two-row table and changes one column before
 * importing. A value or column that does not fit makes the whole import throw DatabaseError.
 */
#include "TestSupport.h"

#include "database/AccessTestsExport.h"
#include "database/DatabaseError.h"

#include <QDateTime>

// A TestsExport table as the reader hands it over, built by hand: no Access
// file with such a table can be written here.
class TestAccessTestsExport : public QObject {
    Q_OBJECT

private:
    // Builds a null of the given type, as the reader returns for an empty cell.
    static QVariant nullOf(QMetaType type) { return QVariant(type); }

    static AccessTable testsExport()
    {
        const QMetaType integer = QMetaType::fromType<qint64>();
        const QMetaType text = QMetaType::fromType<QString>();
        const QMetaType dateTime = QMetaType::fromType<QDateTime>();
        AccessTable table;
        // Order and letter case differ from Tests, and there is a column too many.
        table.columns = {{QStringLiteral("TESTMODE"), text},       {QStringLiteral("Counter"), integer},
                         {QStringLiteral("DateTime"), dateTime},   {QStringLiteral("SerialNo"), integer},
                         {QStringLiteral("Remark"), text},         {QStringLiteral("AlcoholContent"), text},
                         {QStringLiteral("ResultCode"), integer},  {QStringLiteral("DeviceID"), text}};
        // The second row has nulls in every column that allows them. Its SerialNo is 0, which is a
        // value, and its DeviceID carries an apostrophe.
        table.rows = {
            {QStringLiteral("Авто"), QVariant::fromValue<qint64>(17),
             QDateTime(QDate(2016, 5, 18), QTime(9, 5, 7)), QVariant::fromValue<qint64>(12),
             QStringLiteral("x"), QStringLiteral("0.125"), QVariant::fromValue<qint64>(1),
             QStringLiteral("123-A391")},
            {nullOf(text), QVariant::fromValue<qint64>(18), nullOf(dateTime), QVariant::fromValue<qint64>(0),
             nullOf(text), nullOf(text), nullOf(integer), QStringLiteral("Bon app'")},
        };
        return table;
    }

private slots:
    void mapsColumnsByNameWithStorageTypes()
    {
        const QList<QVariantList> rows = importedRows(testsExport());
        QCOMPARE(rows.size(), 2);
        const QVariantList &first = rows.at(0);
        // The result comes out in the order DeviceID, SerialNo, DateTime, AlcoholContent,
        // ResultCode, TestMode, whatever the table's order. The date/time 18 May 2016 09:05:07
        // becomes the text 2016-05-18 09:05:07.
        QCOMPARE(first, (QVariantList{QStringLiteral("123-A391"), QVariant::fromValue<qint64>(12),
                                      QStringLiteral("2016-05-18 09:05:07"), QStringLiteral("0.125"),
                                      QVariant::fromValue<qint64>(1), QStringLiteral("Авто")}));
        QCOMPARE(first.at(2).metaType(), QMetaType::fromType<QString>());
    }

    void keepsNullsAsNulls()
    {
        const QVariantList second = importedRows(testsExport()).at(1);
        QCOMPARE(second.at(0).toString(), QStringLiteral("Bon app'"));
        QCOMPARE(second.at(1).toLongLong(), 0);
        // A zero test number stays a value; only a null input gives a null.
        QVERIFY(!second.at(1).isNull());
        for (int column : {2, 3, 4, 5})
            QVERIFY2(second.at(column).isNull(), qPrintable(importedColumns().at(column)));
    }

    void acceptsValuesThatFitTheirField_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("whole number stored as double") << QStringLiteral("SerialNo") << QVariant(42.0)
                                                      << QVariant::fromValue<qint64>(42);
        // Spaces around a number are accepted: " -1 " is stored as -1.
        QTest::newRow("number written as text") << QStringLiteral("ResultCode") << QVariant(QStringLiteral(" -1 "))
                                                << QVariant::fromValue<qint64>(-1);
        QTest::newRow("number in a text field") << QStringLiteral("AlcoholContent") << QVariant(0.25)
                                                << QVariant(QStringLiteral("0.25"));
        QTest::newRow("empty text is no null") << QStringLiteral("TestMode") << QVariant(QStringLiteral(""))
                                               << QVariant(QStringLiteral(""));
    }

    void acceptsValuesThatFitTheirField()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        AccessTable table = testsExport();
        // The TestMode row relies on columnIndex finding the table's TESTMODE column when asked
        // for TestMode.
        const int index = table.columnIndex(column);
        // The column type is set to match the new value, so the table stays as the reader would
        // build it and only whether the value fits is tested.
        table.columns[index].type = value.metaType();
        table.rows[0][index] = value;
        const QVariant result = importedRows(table).at(0).at(importedColumns().indexOf(column));
        QCOMPARE(result, stored);
        QCOMPARE(result.isNull(), false);
    }

    void refusesTablesThatDoNotFitTests_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dropColumn");
        QTest::newRow("DeviceID missing") << QStringLiteral("DeviceID") << QVariant() << true;
        QTest::newRow("DateTime missing") << QStringLiteral("DateTime") << QVariant() << true;
        QTest::newRow("test number that is no number") << QStringLiteral("SerialNo") << QVariant(QStringLiteral("twelve")) << false;
        QTest::newRow("test number with a fraction") << QStringLiteral("SerialNo") << QVariant(12.5) << false;
        QTest::newRow("date/time as text") << QStringLiteral("DateTime") << QVariant(QStringLiteral("18.05.2016")) << false;
        QTest::newRow("binary result") << QStringLiteral("AlcoholContent") << QVariant(QByteArray("\x01\x02", 2)) << false;
    }

    void refusesTablesThatDoNotFitTests()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, dropColumn);
        AccessTable table = testsExport();
        const int index = table.columnIndex(column);
        // Renaming keeps the column's data but takes away the name the import looks for, as if the
        // column were missing.
        if (dropColumn) {
            table.columns[index].name = QStringLiteral("Renamed");
        } else {
            table.columns[index].type = value.metaType();
            // Only the second row is changed: one row that does not fit refuses the whole table.
            table.rows[1][index] = value;
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError, importedRows(table));
    }
};

PROMILOG_TEST_MAIN(TestAccessTestsExport)
#include "tst_access_tests_export.moc"

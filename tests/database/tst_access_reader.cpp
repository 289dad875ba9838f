/*
 * Checks the Access reader against fixture files and damaged copies of them. detectFileKind sorts
 * files by their first bytes. The AccessReader constructor refuses anything that is not a readable
 * Access file. readTable hands back typed columns and rows, and their nulls keep their column's
 * type. WallClock::fromAccessDays is checked on its own with worked day counts. Damaged files are
 * written into one temporary folder shared by all slots, and reading them must end in a
 * DatabaseError within the given limits while leaving the file's bytes untouched.
 */
#include "TestSupport.h"

#include "database/AccessReader.h"
#include "database/DatabaseError.h"
#include "workplace/DatabaseWording.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>

// Lets QTest keep ExchangeFileKind in a data column and compare it with QCOMPARE.
Q_DECLARE_METATYPE(ExchangeFileKind)

class TestAccessReader : public QObject {
    Q_OBJECT

private:
    // Holds every file the slots write. initTestCase fails the run if it could not be made.
    QTemporaryDir temp_;

    // Full path of a named file in the shared fixtures folder.
    static QString fixture(const char *name) { return testsupport::fixturesDir() + QLatin1Char('/') + QLatin1String(name); }

    // Writes the bytes to a file of that name in the temporary folder, replacing one left by an
    // earlier data row, and returns its full path. A short write stops the whole run, since every
    // later check would read the wrong file.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(temp_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }

    // Makes a real SQLite database holding one table, so its first bytes carry the SQLite header
    // while its name still ends in .mdb.
    QString sqliteFile(const QString &name)
    {
        const QString path = temp_.filePath(name);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            db.setDatabaseName(path);
            if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("CREATE TABLE TestsExport (Counter INTEGER)")))
                qFatal("cannot create %s", qPrintable(path));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        return path;
    }

    static QByteArray fixtureBytes(const char *name)
    {
        QFile file(fixture(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", name);
        return file.readAll();
    }

    // Takes the content by value, so the fixture bytes stay as they were. The replaced span has
    // the length of bytes, so the file keeps its size and every later offset stays where it was.
    static QByteArray patched(QByteArray content, int offset, const QByteArray &bytes)
    {
        return content.replace(offset, bytes.size(), bytes);
    }

    static QByteArray readBack(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Looks the column up by name, so no check depends on column order.
    static QVariant cell(const AccessTable &table, int row, const char *column)
    {
        return table.rows.at(row).at(table.columnIndex(QLatin1String(column)));
    }

private slots:
    void initTestCase() { QVERIFY(temp_.isValid()); }

    void recognisesFilesByTheirFirstBytes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ExchangeFileKind>("kind");
        QTest::newRow("Jet 4 file") << fixture("DateTestDatabase.mdb") << ExchangeFileKind::Jet4;
        QTest::newRow("Jet 3 file") << fixture("nwind.mdb") << ExchangeFileKind::Jet3;
        QTest::newRow("SQLite exchange file") << sqliteFile(QStringLiteral("kind.mdb")) << ExchangeFileKind::Sqlite;
        // The Jet text appears, but not at the very start, so text further into a file does not
        // count.
        QTest::newRow("text file named .mdb")
            << writeFile(QStringLiteral("notes.mdb"), "Standard Jet DB is what Access files begin with\n")
            << ExchangeFileKind::Unknown;
        QTest::newRow("empty file") << writeFile(QStringLiteral("empty.mdb"), {}) << ExchangeFileKind::Unknown;
        // These 13 bytes are only a prefix of the SQLite header, and a partial match must not be
        // taken as SQLite.
        QTest::newRow("SQLite magic cut short")
            << writeFile(QStringLiteral("short.mdb"), "SQLite format") << ExchangeFileKind::Unknown;
        // A missing file gives Unknown rather than an error.
        QTest::newRow("missing file") << temp_.filePath(QStringLiteral("missing.mdb")) << ExchangeFileKind::Unknown;
    }

    void recognisesFilesByTheirFirstBytes()
    {
        QFETCH(QString, path);
        QFETCH(ExchangeFileKind, kind);
        QCOMPARE(detectFileKind(path), kind);
    }

    void refusesFilesThatAreNotAccessFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("SQLite file") << sqliteFile(QStringLiteral("refused.mdb"));
        QTest::newRow("text file") << writeFile(QStringLiteral("plain.mdb"), "just text");
        QTest::newRow("missing file") << temp_.filePath(QStringLiteral("nothing.mdb"));
        QFile access(fixture("nwind.mdb"));
        if (!access.open(QIODevice::ReadOnly))
            qFatal("cannot read the Jet 3 fixture");
        // The first 10000 bytes of a good Jet 3 file: a right header over a body that ends too
        // soon must still be refused by the constructor.
        QTest::newRow("Access file cut short") << writeFile(QStringLiteral("cut.mdb"), access.read(10000));
    }

    void refusesFilesThatAreNotAccessFiles()
    {
        QFETCH(QString, path);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, AccessReader reader(path));
    }

    void readsJet4ColumnTypesAndValues()
    {
        const AccessReader reader(fixture("DateTestDatabase.mdb"));
        // The Jet 4 fixture lists exactly one table.
        QCOMPARE(reader.tableNames(), QStringList{QStringLiteral("DateTest")});
        const AccessTable table = reader.readTable(QStringLiteral("DateTest"));

        const QList<QPair<QString, QMetaType>> expected = {
            {QStringLiteral("IDCol"), QMetaType::fromType<qint64>()},
            {QStringLiteral("DateTimeCol"), QMetaType::fromType<QDateTime>()},
            {QStringLiteral("DateCol"), QMetaType::fromType<QDateTime>()},
            {QStringLiteral("TimeCol"), QMetaType::fromType<QDateTime>()},
            {QStringLiteral("LongTextCol"), QMetaType::fromType<QString>()},
            {QStringLiteral("ShortTextCol"), QMetaType::fromType<QString>()},
        };
        QCOMPARE(table.columns.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(table.columns.at(i).name, expected.at(i).first);
            QCOMPARE(table.columns.at(i).type, expected.at(i).second);
        }
        QCOMPARE(table.rows.size(), 6);
        // Every cell in every row must carry its column's meta type, so a caller can rely on the
        // column type list alone.
        for (const QVariantList &row : table.rows) {
            for (int i = 0; i < row.size(); ++i)
                QCOMPARE(row.at(i).metaType(), expected.at(i).second);
        }
        QCOMPARE(cell(table, 0, "IDCol").toLongLong(), 1);
        QCOMPARE(cell(table, 0, "DateTimeCol").toDateTime(), QDateTime(QDate(2021, 12, 2), QTime(0, 0)));
        QCOMPARE(cell(table, 0, "ShortTextCol").toString(), QStringLiteral("Hello"));
    }

    // Access counts days from 30.12.1899 in both directions; dates far from
    // that epoch must neither wrap nor be lost.
    void readsDatesFarFromTheEpoch_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QDateTime>("dateTime");
        QTest::newRow("year 9999") << 1 << QDateTime(QDate(9999, 1, 1), QTime(0, 0));
        QTest::newRow("before 1900") << 2 << QDateTime(QDate(1898, 1, 1), QTime(0, 0));
        QTest::newRow("before 1000") << 3 << QDateTime(QDate(632, 1, 1), QTime(0, 0));
    }

    void readsDatesFarFromTheEpoch()
    {
        QFETCH(int, row);
        QFETCH(QDateTime, dateTime);
        const AccessTable table = AccessReader(fixture("DateTestDatabase.mdb")).readTable(QStringLiteral("DateTest"));
        QCOMPARE(cell(table, row, "DateTimeCol").toDateTime(), dateTime);
    }

    void convertsAccessDateTimes_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("dateTime");
        QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("noon after the epoch") << 0.5 << QDateTime(QDate(1899, 12, 30), QTime(12, 0));
        // The whole part -1 gives 29 December, and the fraction .25 is then added forward as 6
        // hours. Taking -1.25 days as one signed span would give 28 December 18:00 instead.
        QTest::newRow("time before the epoch keeps its sign apart") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
        QTest::newRow("a test of 18 May 2016") << 42508.0 + (14 * 3600 + 3 * 60 + 7) / 86400.0
                                               << QDateTime(QDate(2016, 5, 18), QTime(14, 3, 7));
        // 59.6 seconds rounds to 60, so the reading is 00:01:00 rather than 00:00:59.
        QTest::newRow("rounded to the second") << 42508.0 + 59.6 / 86400.0 << QDateTime(QDate(2016, 5, 18), QTime(0, 1));
        // 86399.7 seconds rounds to 86400, a whole day, so the date moves on to 19 May at
        // midnight.
        QTest::newRow("rounding carries into the next day") << 42508.0 + 86399.7 / 86400.0
                                                            << QDateTime(QDate(2016, 5, 19), QTime(0, 0));
        // Day counts that fit no date give an invalid QDateTime, not an exception.
        QTest::newRow("not a number") << std::nan("") << QDateTime();
        // Once converted to a day count with undefined behaviour.
        QTest::newRow("-1.5e107 days") << -1.5e107 << QDateTime();
        QTest::newRow("beyond any calendar") << 1.0e300 << QDateTime();
    }

    void convertsAccessDateTimes()
    {
        QFETCH(double, days);
        QFETCH(QDateTime, dateTime);
        QCOMPARE(WallClock::fromAccessDays(days).toDateTime(), dateTime);
    }

    void dateTimeInADaylightSavingGapKeepsItsReading()
    {
        // A date/time field holds no time zone: 02:30 on the morning the
        // local clocks jump from 02:00 to 03:00 is still read as 02:30.
        if (!testsupport::DaylightSavingZone::installed())
            QSKIP("no time zone with daylight saving installed");
        const testsupport::DaylightSavingZone zone;
        const QDate day(2016, 3, 27);
        // 2.5 / 24 of a day is 02:30, added to the whole days from the Access epoch to that day.
        const QDateTime read = WallClock::fromAccessDays(double(QDate(1899, 12, 30).daysTo(day)) + 2.5 / 24.0).toDateTime();
        QVERIFY(read.isValid());
        QCOMPARE(read.date(), day);
        QCOMPARE(read.time(), QTime(2, 30));
    }

    void keepsLineBreaksInsideMemoFields()
    {
        const AccessTable table = AccessReader(fixture("DateTestDatabase.mdb")).readTable(QStringLiteral("DateTest"));
        // The memo text keeps its carriage return and line feed exactly as stored.
        QCOMPARE(cell(table, 5, "LongTextCol").toString(), QStringLiteral("New line\r\nin field"));
        QCOMPARE(cell(table, 5, "ShortTextCol").toString(), QStringLiteral("No new line"));
    }

    void readsJet3TableWithNullsAndApostrophes()
    {
        const AccessReader reader(fixture("nwind.mdb"));
        const AccessTable orders = reader.readTable(QStringLiteral("Orders"));
        // The Orders table of this fixture has 830 rows.
        QCOMPARE(orders.rows.size(), 830);
        QCOMPARE(orders.columns.at(orders.columnIndex(QStringLiteral("OrderID"))).type, QMetaType::fromType<qint64>());
        QCOMPARE(orders.columns.at(orders.columnIndex(QStringLiteral("OrderDate"))).type, QMetaType::fromType<QDateTime>());

        // Searches by OrderID rather than by row position, so the check does not depend on the
        // order the reader returns rows in.
        int row = -1;
        for (int i = 0; i < orders.rows.size() && row < 0; ++i) {
            if (cell(orders, i, "OrderID").toLongLong() == 10331)
                row = i;
        }
        QVERIFY(row >= 0);
        QCOMPARE(cell(orders, row, "ShipName").toString(), QStringLiteral("Bon app'"));
        QCOMPARE(cell(orders, row, "CustomerID").toString(), QStringLiteral("BONAP"));
        QCOMPARE(cell(orders, row, "OrderDate").toDateTime(), QDateTime(QDate(1994, 11, 16), QTime(0, 0)));
        // French addresses have no region: a null, not an empty text.
        QVERIFY(cell(orders, row, "ShipRegion").isNull());
        // The null still carries the text type: it is a typed null, not an invalid QVariant.
        QCOMPARE(cell(orders, row, "ShipRegion").metaType(), QMetaType::fromType<QString>());
        QVERIFY(!cell(orders, row, "ShipCity").isNull());

        // Some, but not all, ShippedDate cells must be null, so date nulls are read row by row
        // rather than for all rows or none.
        int shippedNulls = 0;
        for (int i = 0; i < orders.rows.size(); ++i)
            shippedNulls += cell(orders, i, "ShippedDate").isNull() ? 1 : 0;
        QVERIFY(shippedNulls > 0);
        QVERIFY(shippedNulls < orders.rows.size());
    }

    void findsTablesWithUnusualNames_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("listed");
        QTest::newRow("space in the name") << QStringLiteral("Order Details") << QStringLiteral("Order Details");
        QTest::newRow("non-ASCII name") << QStringLiteral("Umsätze") << QStringLiteral("Umsätze");
        QTest::newRow("other letter case") << QStringLiteral("UMSÄTZE") << QStringLiteral("Umsätze");
    }

    void findsTablesWithUnusualNames()
    {
        QFETCH(QString, asked);
        QFETCH(QString, listed);
        const AccessReader reader(fixture("nwind.mdb"));
        QVERIFY(reader.tableNames().contains(listed));
        // Asked in another letter case, hasTable and readTable must still find the table that
        // tableNames lists under its own name.
        QVERIFY(reader.hasTable(asked));
        QVERIFY(!reader.readTable(asked).rows.isEmpty());
    }

    void refusesMissingTable()
    {
        const AccessReader reader(fixture("nwind.mdb"));
        // hasTable answers false, and readTable throws rather than returning an empty table.
        QVERIFY(!reader.hasTable(QStringLiteral("TestsExport")));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, reader.readTable(QStringLiteral("TestsExport")));
    }

    // Damaged Access files, made from the fixtures. libmdb reads them in the
    // reader process: whatever it does there, the import gets an error within
    // the limits and the program goes on.
    void refusesDamagedFilesWithinItsLimits_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("table");
        // Each row is a copy of the Jet 4 fixture with a few bytes changed or a run of bytes
        // removed. An empty table name means the constructor itself is expected to fail.
        const QByteArray jet4 = fixtureBytes("DateTestDatabase.mdb");
        // The table definition of DateTest is page 18 of 4096 bytes.
        constexpr int dateTestDefinition = 18 * 4096;
        QTest::newRow("table claiming 300 columns")
            << patched(jet4, dateTestDefinition + 0x2d, QByteArray("\x2c\x01", 2)) << QStringLiteral("DateTest");
        // DateTimeCol's definition starts at 0x58; its length field 23 bytes in.
        QTest::newRow("date column one byte wide")
            << patched(jet4, dateTestDefinition + 0x58 + 23, QByteArray("\x01\x00", 2)) << QStringLiteral("DateTest");
        // With this run of pages gone, libmdb's catalogue reading grows
        // without bound (half a gigabyte in a second and a half).
        QTest::newRow("catalogue growing without bound") << QByteArray(jet4).remove(149728, 62124) << QString();
    }

    void refusesDamagedFilesWithinItsLimits()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, table);
        const QString path = writeFile(QStringLiteral("damaged.mdb"), content);
        // 256 << 20 is 268435456 bytes, that is 256 MiB. The wall limit of 20 seconds is also the
        // bound that the elapsed-time check holds the whole slot to.
        AccessReaderLimits limits;
        limits.cpuSeconds = 5;
        limits.wallSeconds = 20;
        limits.memoryBytes = qint64(256) << 20;
        QElapsedTimer clock;
        clock.start();
        // Either path may be taken, but each row fits only one. If the constructor succeeds, the
        // row must name a table whose reading throws. If it throws, the row must name none, and
        // the message must be the user-facing one with the file's path.
        try {
            const AccessReader reader(path, limits);
            QVERIFY(!table.isEmpty());
            QVERIFY_THROWS_EXCEPTION(DatabaseError, reader.readTable(table));
        } catch (const DatabaseError &error) {
            QVERIFY(table.isEmpty());
            QCOMPARE(workplace::message(error), QStringLiteral("Не удаётся прочитать файл Access \"%1\"").arg(path));
        }
        QVERIFY(clock.elapsed() < 20000);
        // Reading must never write to the file, so its bytes are compared with what was written.
        QCOMPARE(readBack(path), content);
    }

    // A reader that writes more than allowed is stopped, whatever the file.
    void outputBeyondItsLimitIsRefused()
    {
        AccessReaderLimits limits;
        // 4096 bytes is too little for the 830 Orders rows but enough for Shippers. The same
        // reader must still serve the second read after refusing the first.
        limits.outputBytes = 4096;
        const AccessReader reader(fixture("nwind.mdb"), limits);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, reader.readTable(QStringLiteral("Orders")));
        QCOMPARE(reader.readTable(QStringLiteral("Shippers")).rows.size(), 3);
    }

    // Jet 3 keeps its text in the writer's code page, named in the (scrambled)
    // header; files that name none come from our own workplaces.
    void readsJet3TextInTheCodePageOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("name");
        QTest::newRow("Western European, as written") << QByteArray("\xe4\x04", 2) << QStringLiteral("Umsätze");
        // The same stored byte reads as ä under the Western code page and as д under the Cyrillic
        // one, so the table name found shows which page was used.
        QTest::newRow("Cyrillic") << QByteArray("\xe3\x04", 2) << QStringLiteral("Umsдtze");
        // A file that names no code page is read like the Cyrillic row above.
        QTest::newRow("none named") << QByteArray("\x00\x00", 2) << QStringLiteral("Umsдtze");
    }

    void readsJet3TextInTheCodePageOfTheFile()
    {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, name);
        // The header's scrambling is a fixed XOR, so the stored bytes change
        // by what the plain ones change by; nwind.mdb names 1252 (e4 04).
        QByteArray content = fixtureBytes("nwind.mdb");
        const QByteArray written("\xe4\x04", 2);
        // A stored byte is the plain byte XOR a fixed key. So stored XOR old plain XOR new plain
        // is the stored byte for the new plain value, and the key never has to be known.
        for (int i = 0; i < 2; ++i)
            content[0x3c + i] = char(content.at(0x3c + i) ^ written.at(i) ^ codePage.at(i));
        const AccessReader reader(writeFile(QStringLiteral("codepage.mdb"), content));
        // On failure the table names are printed as read, so a wrong code page shows in the log.
        QVERIFY2(reader.tableNames().contains(name), qPrintable(reader.tableNames().join(QLatin1Char(','))));
        QVERIFY(!reader.readTable(name).rows.isEmpty());
    }
};

PROMILOG_TEST_MAIN(TestAccessReader)
#include "tst_access_reader.moc"

/*
 * Table-driven checks of WallClock, a date and time of day with no time zone: reading stored text
 * from UTF-16 and from UTF-8 bytes, writing its stored and shown forms, ordering and equality,
 * conversion to and from QDateTime (including a daylight-saving gap), and reading a count of days
 * from a day zero. Each _data function feeds its rows to the test function of the same name.
 */
#include "TestSupport.h"

#include "clock/WallClock.h"

#include <limits>

class TestWallClock : public QObject {
    Q_OBJECT
private slots:
    void readsStoredText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("date and time") << "2016-05-17 14:05:09" << true << QDate(2016, 5, 17) << QTime(14, 5, 9);
        QTest::newRow("date alone is midnight") << "2016-05-17" << true << QDate(2016, 5, 17) << QTime(0, 0);
        // Any single character may separate date and time; fractions of a second and an offset
        // after the seconds are ignored, and the offset does not shift the time.
        QTest::newRow("any separator, anything after the seconds")
            << "2016-05-17T14:05:09.250+02" << true << QDate(2016, 5, 17) << QTime(14, 5, 9);
        QTest::newRow("leap day") << "2024-02-29 23:59:59" << true << QDate(2024, 2, 29) << QTime(23, 59, 59);
        QTest::newRow("no such day") << "2023-02-29 10:00:00" << false << QDate() << QTime();
        QTest::newRow("hour 24") << "2016-05-17 24:00:00" << false << QDate() << QTime();
        QTest::newRow("minutes missing their seconds") << "2016-05-17 14:05" << false << QDate() << QTime();
        QTest::newRow("shown form") << "17.05.2016 14:05:09" << false << QDate() << QTime();
        // A sign is not accepted as part of a number.
        QTest::newRow("sign in a number") << "2016-+5-17 14:05:09" << false << QDate() << QTime();
        QTest::newRow("empty") << "" << false << QDate() << QTime();
    }
    void readsStoredText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const WallClock fromText = WallClock::fromStoredText(QStringView(text));
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(fromText.isValid(), valid);
        QCOMPARE(fromText.date(), date);
        QCOMPARE(fromText.time(), time);
        // The UTF-8 bytes of the same text read to the same moment.
        QCOMPARE(WallClock::fromStoredText(QByteArrayView(utf8)), fromText);
        // The shortcut from stored to shown text agrees with the long way.
        QCOMPARE(WallClock::shownFromStored(utf8), fromText.toShownText());
        // Only an invalid moment writes a null stored text.
        QCOMPARE(fromText.toStoredText().isNull(), !valid);
    }

    void writesEachForm_data()
    {
        QTest::addColumn<WallClock>("moment");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("afternoon") << WallClock(QDate(2016, 5, 17), QTime(14, 5, 9)) << "2016-05-17 14:05:09"
                                   << "17.05.2016 14:05:09";
        QTest::newRow("single digits") << WallClock(QDate(2020, 1, 2), QTime(3, 4, 5)) << "2020-01-02 03:04:05"
                                       << "02.01.2020 03:04:05";
        QTest::newRow("last second of a year") << WallClock(QDate(2019, 12, 31), QTime(23, 59, 59))
                                               << "2019-12-31 23:59:59" << "31.12.2019 23:59:59";
        QTest::newRow("milliseconds dropped") << WallClock(QDate(2016, 5, 17), QTime(9, 0, 0, 999))
                                              << "2016-05-17 09:00:00" << "17.05.2016 09:00:00";
        // Years are padded to four digits, and a fifth digit is kept.
        QTest::newRow("year of three digits") << WallClock(QDate(999, 1, 2), QTime(3, 4, 5)) << "0999-01-02 03:04:05"
                                              << "02.01.0999 03:04:05";
        QTest::newRow("year of five digits") << WallClock(QDate(12000, 1, 2), QTime(3, 4, 5)) << "12000-01-02 03:04:05"
                                             << "02.01.12000 03:04:05";
        // An invalid time makes the whole moment invalid, and both written forms are null.
        QTest::newRow("invalid") << WallClock(QDate(2016, 5, 17), QTime()) << QString() << QString();
    }
    void writesEachForm()
    {
        QFETCH(WallClock, moment);
        QTEST(moment.toStoredText(), "stored");
        QTEST(moment.toShownText(), "shown");
    }

    void ordersByDateThenTime()
    {
        const WallClock evening(QDate(2016, 5, 17), QTime(23, 59, 59));
        const WallClock nextMorning(QDate(2016, 5, 18), QTime(0, 0));
        // Milliseconds take no part in equality or order.
        const WallClock sameEvening(QDate(2016, 5, 17), QTime(23, 59, 59, 500));
        QVERIFY(evening < nextMorning);
        QVERIFY(!(nextMorning < evening));
        QVERIFY(evening == sameEvening);
        QVERIFY(WallClock(QDate(2016, 5, 17), QTime(8, 0)) < evening);
        // A UTC QDateTime gives its date and time fields exactly as they read.
        QVERIFY(WallClock::fromDateTime(QDateTime(QDate(2016, 5, 17), QTime(23, 59, 59), Qt::UTC)) == evening);
    }

    void readingInADaylightSavingGapKeepsItsReading()
    {
        // 02:30 on the morning the clocks jump from 02:00 to 03:00 exists on
        // the instrument's clock, which knows no time zones.
        if (!testsupport::DaylightSavingZone::installed())
            QSKIP("no time zone with daylight saving installed");
        const testsupport::DaylightSavingZone zone;
        const QDate day(2016, 3, 27);
        const WallClock inGap(day, QTime(2, 30));
        // The converted moment keeps 02:30 on the same day instead of moving past the gap.
        const QDateTime asDateTime = inGap.toDateTime();
        QVERIFY(asDateTime.isValid());
        QCOMPARE(asDateTime.date(), day);
        QCOMPARE(asDateTime.time(), QTime(2, 30));
        QCOMPARE(WallClock::fromDateTime(asDateTime), inGap);
        QCOMPARE(inGap.toShownText(), QStringLiteral("27.03.2016 02:30:00"));
        // Outside the gap the moment is plain local time.
        const QDateTime after = WallClock(day, QTime(3, 30)).toDateTime();
        // Outside the gap the conversion gives a plain local time.
        QCOMPARE(after.timeSpec(), Qt::LocalTime);
        QCOMPARE(after.time(), QTime(3, 30));
        QVERIFY(inGap < WallClock(day, QTime(3, 30)));
    }

    void readsAccessDays_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<WallClock>("moment");
        // Day zero is 1899-12-30. For -1.25 the whole part steps back one day, to 1899-12-29, and
        // the quarter day is added forward from that midnight regardless of sign, giving 06:00.
        QTest::newRow("day zero") << 0.0 << WallClock(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("before day zero, time without sign") << -1.25 << WallClock(QDate(1899, 12, 29), QTime(6, 0));
        // 42506 days is 2016-05-16, and 86399.6 s rounds to 86400 s, which carries into midnight
        // of the 17th.
        QTest::newRow("rounding carries into the next day")
            << 42506.0 + 86399.6 / 86400.0 << WallClock(QDate(2016, 5, 17), QTime(0, 0));
        // A count too large to be a date, or a NaN, gives an invalid WallClock.
        QTest::newRow("too far to be a date") << 1.0e8 << WallClock();
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << WallClock();
    }
    void readsAccessDays()
    {
        QFETCH(double, days);
        QTEST(WallClock::fromAccessDays(days), "moment");
    }
};

QTEST_GUILESS_MAIN(TestWallClock)
#include "tst_wallclock.moc"

/*
 * Checks how stored-test replies from the instrument decode. The replies are 26 bytes: a 4-digit
 * test number, then hour, minute, second, day, month and two-digit year; a 4-byte result text; a
 * 2-digit mode; and 4 tail bytes. The helper reply builds them from those fields. The tests cover
 * ParseDecimal on fixed-width fields, decodeRecord's mapping of result and mode to alcohol text,
 * mode text and result code, rejection of impossible moments, and Ostrel::DecodeRecord keeping
 * only records that decode.
 */
#include "TestSupport.h"

#include "instrument/Ostrel.h"
#include "instrument/RecordDecoding.h"

namespace {

// A stored-test reply from its fields, the last four bytes left as given.
QByteArray reply(const char *numberAndMoment, const QByteArray &result, const char *mode, const char *tail = "\x01\x02\x03\x04")
{
    // The result is padded with zero bytes or cut to exactly 4, so the reply length depends only
    // on the other arguments.
    QByteArray bytes(numberAndMoment);
    bytes += result.leftJustified(4, '\0', true);
    bytes += mode;
    bytes += QByteArray(tail, 4);
    return bytes;
}

} // namespace

class TestDecoding : public QObject {
    Q_OBJECT
private slots:
    // The rows expect blanks to be skipped, a leading sign to be taken, and reading to stop at the
    // first other non-digit or zero byte, or after length bytes. Widths above 20 give -1.
    void parseDecimal_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("value");
        QTest::newRow("four digits") << QByteArray("0012") << 4 << 12;
        QTest::newRow("blank then digit") << QByteArray(" 5") << 2 << 5;
        QTest::newRow("digit then blank") << QByteArray("5 ") << 2 << 5;
        QTest::newRow("two blanks") << QByteArray("  ") << 2 << 0;
        QTest::newRow("minus") << QByteArray("-3") << 2 << -3;
        QTest::newRow("plus") << QByteArray("+7") << 2 << 7;
        QTest::newRow("stops at non-digit") << QByteArray("1a2b") << 4 << 1;
        QTest::newRow("no digits") << QByteArray("ab") << 2 << 0;
        QTest::newRow("only the given width") << QByteArray("1234") << 2 << 12;
        QTest::newRow("stops at zero byte") << QByteArray("1\0002", 3) << 3 << 1;
        QTest::newRow("20 bytes are read") << QByteArray("00000000000000000042") << 20 << 42;
        QTest::newRow("wider than 20 gives -1") << QByteArray("000000000000000000042") << 21 << -1;
    }
    void parseDecimal()
    {
        QFETCH(QByteArray, field);
        QFETCH(int, length);
        QFETCH(int, value);
        QCOMPARE(Ostrel::ParseDecimal(field.constData(), quint8(length)), value);
    }

    // All rows except the last four share the moment 14:05:09 on 17.05.16 and test number 12.
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("serialNo");
        QTest::addColumn<WallClock>("moment");
        QTest::addColumn<QString>("alcohol");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("resultCode");
        const WallClock may17(QDate(2016, 5, 17), QTime(14, 5, 9));
        const char *base = "0012140509170516";
        QTest::newRow("no alcohol, comma") << reply(base, "0.00", "01") << "," << 12 << may17 << "0,00" << "" << 0;
        QTest::newRow("no alcohol, point") << reply(base, "0.00", "01") << "." << 12 << may17 << "0.00" << "" << 0;
        QTest::newRow("alcohol found") << reply(base, "0.45", "01") << "," << 12 << may17 << "0,45" << "" << 1;
        // The rows expect "2.00" to be shown as ">2,00" and any other non-zero result to give code
        // 1.
        QTest::newRow("over the range") << reply(base, "2.00", "01") << "," << 12 << may17 << ">2,00" << "" << 1;
        QTest::newRow("only the first point") << reply(base, "1..2", "01") << "," << 12 << may17 << "1,.2" << "" << 1;
        QTest::newRow("result text ends at zero byte") << reply(base, QByteArray("0.0\0", 4), "01") << "," << 12
                                                       << may17 << "0,0" << "" << 1;
        QTest::newRow("self-test") << reply(base, "0.00", "02") << "," << 12 << may17 << "---" << "Автотест" << 2;
        QTest::newRow("calibration is never class 0") << reply(base, "0.00", "03") << "," << 12 << may17 << "0,00"
                                                      << "Поверка" << 3;
        QTest::newRow("calibration over the range") << reply(base, "2.00", "03") << "," << 12 << may17 << ">2,00"
                                                    << "Поверка" << 3;
        QTest::newRow("refusal") << reply(base, "0.00", "51") << "," << 12 << may17 << "---" << "Отказ" << 4;
        // With mode 51 the result's third byte minus '0' is shown as the attempt count: '3' gives
        // 3, and a blank (32) minus '0' (48) gives -16. The "0.00" row expects "Отказ" and code 4
        // instead.
        QTest::newRow("three attempts") << reply(base, "0.30", "51") << "," << 12 << may17 << "---"
                                        << "Попыток выдоха: [3]" << 5;
        QTest::newRow("attempt byte below digits") << reply(base, "0. 0", "51") << "," << 12 << may17 << "---"
                                                   << "Попыток выдоха: [-16]" << 5;
        QTest::newRow("no result") << reply(base, "0.00", "52") << "," << 12 << may17 << "---" << "Нет результата" << 6;
        // Any mode outside the known set shows "---" for both texts and gives result code -1.
        for (const char *mode : {"00", "04", "50", "99"})
            QTest::newRow(qPrintable(QStringLiteral("unknown mode %1").arg(QLatin1String(mode))))
                << reply(base, "0.00", mode) << "," << 12 << may17 << "---" << "---" << -1;
        // The two-digit year is always read as 20yy, so 00 gives 2000 and 99 gives 2099.
        QTest::newRow("year 00 is 2000") << reply("0001000000010100", "0.00", "01") << "," << 1
                                         << WallClock(QDate(2000, 1, 1), QTime(0, 0)) << "0,00" << "" << 0;
        QTest::newRow("year 99 is 2099") << reply("9999235959311299", "0.00", "01") << "," << 9999
                                         << WallClock(QDate(2099, 12, 31), QTime(23, 59, 59)) << "0,00" << "" << 0;
        QTest::newRow("leap day") << reply("0001120000290224", "0.00", "01") << "," << 1
                                  << WallClock(QDate(2024, 2, 29), QTime(12, 0)) << "0,00" << "" << 0;
        // Each field is read with ParseDecimal's blank rules: " 9" is hour 9, " 6" is 2006, and
        // mode " 1" counts as 01.
        QTest::newRow("blank-padded fields") << reply("  12 9 5 7 1 5 6", "0.00", " 1") << "," << 12
                                             << WallClock(QDate(2006, 5, 1), QTime(9, 5, 7)) << "0,00" << "" << 0;
    }
    void decodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, separator);
        // Guards the row data itself, so a wrongly built reply fails here rather than as a
        // confusing decode result.
        QCOMPARE(bytes.size(), 26);
        const auto record = instrument::decodeRecord(bytes, separator);
        QVERIFY(record.has_value());
        QTEST(record->SerialNo, "serialNo");
        QTEST(record->dateTime(), "moment");
        QTEST(record->AlcoholContent, "alcohol");
        QTEST(record->TestMode, "mode");
        QTEST(record->ResultCode, "resultCode");
    }

    void invalidMomentsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("hour 24") << reply("0012240509170516", "0.00", "01");
        QTest::newRow("minute 60") << reply("0012146009170516", "0.00", "01");
        QTest::newRow("second 60") << reply("0012140560170516", "0.00", "01");
        QTest::newRow("month 13") << reply("0012140509171316", "0.00", "01");
        QTest::newRow("day 00") << reply("0012140509000516", "0.00", "01");
        // Impossible calendar dates are rejected too, not only out-of-range fields.
        QTest::newRow("31st of April") << reply("0012140509310416", "0.00", "01");
        QTest::newRow("29th of February 2023") << reply("0012140509290223", "0.00", "01");
        QTest::newRow("negative hour") << reply("0012-10509170516", "0.00", "01");
        QTest::newRow("all zero bytes") << QByteArray(26, '\0');
    }
    void invalidMomentsAreDropped()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!instrument::decodeRecord(bytes, QStringLiteral(",")).has_value());
    }

    // The middle reply has hour 24, so it is dropped and the second good reply becomes the record
    // at index 1.
    void decodeRecordAppendsOnlyValidRecords()
    {
        Ostrel driver(nullptr, QStringLiteral(","));
        const QByteArray good = reply("0012140509170516", "0.00", "01");
        const QByteArray bad = reply("0013240509170516", "0.00", "01");
        driver.DecodeRecord(reinterpret_cast<const quint8 *>(good.constData()));
        driver.DecodeRecord(reinterpret_cast<const quint8 *>(bad.constData()));
        driver.DecodeRecord(reinterpret_cast<const quint8 *>(good.constData()));
        QCOMPARE(driver.Records.size(), 2);
        QCOMPARE(driver.Records.at(1).AlcoholContent, QStringLiteral("0,00"));
    }

    // Missing bytes read as zero. Ten bytes leave day 00, so the record is dropped; sixteen bytes
    // give a valid moment, and the zero mode gives code -1.
    void shortReplyCountsAsZeroFilled()
    {
        const QByteArray head = QByteArray("0012140509170516");
        QVERIFY(!instrument::decodeRecord(head.left(10), QStringLiteral(",")).has_value());
        const auto record = instrument::decodeRecord(head, QStringLiteral(","));
        QVERIFY(record.has_value());
        QCOMPARE(record->ResultCode, -1);
    }
};

PROMILOG_TEST_MAIN(TestDecoding)
#include "tst_decoding.moc"

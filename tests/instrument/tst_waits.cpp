/*
 * Drives Ostrel's timing primitives over FakePort and FakePump, so every elapsed millisecond and
 * every byte's send tick can be compared exactly. Each test builds the driver on the fake pump and
 * assigns ComPort directly instead of calling Connect. It then schedules replies on the port by
 * tick and checks the pump's clock and what was sent, kept or purged.
 */
#include "TestSupport.h"

#include "FakeLine.h"
#include "instrument/Ostrel.h"

using testsupport::FakePort;
using testsupport::FakePump;

class TestWaits : public QObject {
    Q_OBJECT
private slots:
    void delay_data()
    {
        QTest::addColumn<quint32>("start");
        QTest::addColumn<quint32>("ms");
        QTest::newRow("zero returns at once") << 0u << 0u;
        QTest::newRow("one millisecond") << 500u << 1u;
        QTest::newRow("100 ms") << 0u << 100u;
        // Starts near the top of the 32-bit tick counter so that the end wraps past zero.
        QTest::newRow("across the counter's wrap") << 0xFFFFFFF0u << 100u;
    }
    void delay()
    {
        QFETCH(quint32, start);
        QFETCH(quint32, ms);
        FakePort port;
        FakePump pump(port, start);
        Ostrel driver(&pump, QStringLiteral(","));
        driver.Delay(ms);
        // Unsigned subtraction yields the elapsed time across the wrap: 0xFFFFFFF0 + 100 wraps to
        // 0x54, and 0x54 - 0xFFFFFFF0 is 100 again.
        QCOMPARE(quint32(pump.now - start), ms);
        // A zero delay makes no wait call; any other delay makes exactly one.
        QCOMPARE(pump.waits, ms == 0 ? 0 : 1);
    }

    void sendBytesPausesAfterEveryByte()
    {
        FakePort port;
        FakePump pump(port, 1000);
        Ostrel driver(&pump, QStringLiteral(","));
        driver.ComPort = &port;
        const quint8 frame[5] = {0x40, 0x52, 0x01, 0x00, 0x53};
        driver.SendBytes(frame, 5);
        QCOMPARE(port.sent.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(port.sent[i].byte, frame[i]);
            // Each byte is stamped 1 ms after the one before, giving ticks 1000 to 1004.
            QCOMPARE(port.sent[i].tick, 1000u + quint32(i));
        }
        QCOMPARE(pump.now, 1005u); // the last byte is followed by its pause too
    }

    void waitForInput_data()
    {
        QTest::addColumn<quint32>("start");
        QTest::addColumn<quint32>("arrivesAfter");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("result");
        QTest::addColumn<quint32>("returnsAfter");
        QTest::addColumn<int>("left");
        // The driver wants exactly four bytes within 1000 ms with purging on. Fewer bytes fail
        // only at the time-out, more fail at once, and either way the input is purged.
        QTest::newRow("exactly four, nothing purged") << 0u << 10u << 4 << true << 10u << 4;
        QTest::newRow("four just before the time-out") << 0u << 999u << 4 << true << 999u << 4;
        QTest::newRow("fewer are purged") << 0u << 10u << 3 << false << 1000u << 0;
        QTest::newRow("nothing") << 0u << 5000u << 0 << false << 1000u << 0;
        QTest::newRow("too many are purged and fail") << 0u << 10u << 6 << false << 10u << 0;
        QTest::newRow("across the counter's wrap") << 0xFFFFFF00u << 300u << 4 << true << 300u << 4;
        QTest::newRow("time-out across the wrap") << 0xFFFFFF00u << 5000u << 0 << false << 1000u << 0;
    }
    void waitForInput()
    {
        QFETCH(quint32, start);
        QFETCH(quint32, arrivesAfter);
        QFETCH(int, bytes);
        FakePort port;
        FakePump pump(port, start);
        Ostrel driver(&pump, QStringLiteral(","));
        driver.ComPort = &port;
        if (bytes > 0)
            port.scheduled.insert(start + arrivesAfter, QByteArray(bytes, 'x'));
        QTEST(driver.WaitForInput(4, true, 1000), "result");
        QTEST(quint32(pump.now - start), "returnsAfter");
        QTEST(int(port.input.size()), "left");
    }

    void waitWithoutPurgeKeepsShortInput()
    {
        FakePort port;
        FakePump pump(port);
        Ostrel driver(&pump, QStringLiteral(","));
        driver.ComPort = &port;
        port.scheduled.insert(10, QByteArray(2, 'x'));
        // Without purging, a short reply fails but its two bytes stay in the input.
        QVERIFY(!driver.WaitForInput(4, false, 1000));
        QCOMPARE(port.input.size(), 2);
        QCOMPARE(port.purges, 0);
    }

    // The value exchange over the scripted port: what a reply must hold.
    void readByte_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        // A reply must be exactly four bytes with a valid checksum. Its value is the third byte,
        // here 0xB8, with 0xCD + 0xB8 = 0x185 leaving 0x85 as the checksum.
        QTest::newRow("value reply") << QByteArray::fromHex("52CDB885") << true << 0xB8;
        QTest::newRow("zero reply is valid") << QByteArray::fromHex("00000000") << true << 0;
        QTest::newRow("bad checksum gives 0") << QByteArray::fromHex("52CDB886") << false << 0;
        QTest::newRow("short reply gives 0") << QByteArray::fromHex("52CD") << false << 0;
        QTest::newRow("overlong reply gives 0") << QByteArray::fromHex("52CDB88500") << false << 0;
    }
    void readByte()
    {
        QFETCH(QByteArray, reply);
        FakePort port;
        FakePump pump(port);
        Ostrel driver(&pump, QStringLiteral(","));
        driver.ComPort = &port;
        port.scheduled.insert(20, reply);
        // Preset to a non-zero value so the rows show that every failure writes 0.
        quint8 value = 0x77;
        QTEST(driver.ReadByte(205, value), "ok");
        QTEST(int(value), "value");
        // The request is five bytes with the address third, as buildFrame lays it out.
        QCOMPARE(port.sent.size(), 5);
        QCOMPARE(port.sent[2].byte, quint8(205));
    }

    // A request's last pause runs inside the wait for its reply: the line
    // must still see every byte at least 1 ms after the one before, and the
    // reply keep its 1000 ms counted from the end of that pause.
    void replyWaitHoldsTheLastPause_data()
    {
        QTest::addColumn<quint32>("arrives");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint32>("nextSent");
        // The request's bytes go at ticks 0 to 4; its pause ends at 5.
        QTest::newRow("reply with the last byte") << 4u << true << 5u;
        // Once the pause is over, the next request starts when the reply lands, here at 9. The
        // time-out counts 1000 ms from 5, so 1005 is the last tick that passes.
        QTest::newRow("reply at the line's pace") << 9u << true << 9u;
        QTest::newRow("at the time-out") << 1005u << true << 1005u;
        // Past the time-out the wait ends at 1005, which is when the next request goes out.
        QTest::newRow("past the time-out") << 1006u << false << 1005u;
    }
    void replyWaitHoldsTheLastPause()
    {
        QFETCH(quint32, arrives);
        FakePort port;
        FakePump pump(port);
        Ostrel driver(&pump, QStringLiteral(","));
        driver.ComPort = &port;
        port.scheduled.insert(arrives, QByteArray::fromHex("52CDB885"));
        quint8 value = 0;
        QTEST(driver.ReadByte(205, value), "ok");
        // The write's first byte, sent[5], shows the tick at which the reply wait ended.
        driver.SendWriteCommand(1, 2);
        QCOMPARE(port.sent.size(), 10);
        QCOMPARE(port.sent[4].tick, 4u);
        QTEST(port.sent[5].tick, "nextSent");
    }
};

PROMILOG_TEST_MAIN(TestWaits)
#include "tst_waits.moc"

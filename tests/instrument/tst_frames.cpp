/*
 * Checks the pure frame helpers without a port: the bytes buildFrame produces for each command and
 * operand pair, SetChecksum on a reply of any length, and IsChecksumValid on four-byte value
 * replies.
 */
#include "TestSupport.h"

#include "instrument/Frames.h"
#include "instrument/Ostrel.h"

using instrument::Command;

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    void commandFrames_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QByteArray>("expected");
        // The columns hold ints so that the command and operands can be table data; commandFrames
        // casts them back to Command and quint8.
        QTest::newRow("R at address 1") << int(Command::Read) << 1 << 0 << QByteArray::fromHex("4052010053");
        QTest::newRow("R at address 205") << int(Command::Read) << 205 << 0 << QByteArray::fromHex("4052CD001F");
        QTest::newRow("W 255,255 drops the carry") << int(Command::Write) << 255 << 255 << QByteArray::fromHex("4057FFFF55");
        QTest::newRow("W 255,10") << int(Command::Write) << 255 << 10 << QByteArray::fromHex("4057FF0A60");
        QTest::newRow("V 0") << int(Command::Identity) << 0 << 0 << QByteArray::fromHex("4056000056");
        QTest::newRow("V 1") << int(Command::Identity) << 1 << 0 << QByteArray::fromHex("4056010057");
        // A 16-bit record index goes in as two operands, low byte first: 2999 & 0xFF is 0xB7 and
        // 2999 >> 8 is 0x0B.
        QTest::newRow("X 2999 low byte first") << int(Command::Record) << (2999 & 0xFF) << (2999 >> 8)
                                               << QByteArray::fromHex("4058B70B1A");
    }
    void commandFrames()
    {
        QFETCH(int, command);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QByteArray, expected);
        const auto frame = instrument::buildFrame(Command(command), quint8(first), quint8(second));
        // Both sides go through toHex(' ') so a mismatch prints spaced, readable bytes.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size())).toHex(' '),
                 expected.toHex(' '));
    }

    void setChecksumWritesLastByteOfAnyLength()
    {
        quint8 reply[6] = {0xAA, 0x80, 0x90, 0x01, 0x02, 0x00};
        // The last byte receives the sum of the bytes between the first and the last, modulo 256:
        // 0x80 + 0x90 + 0x01 + 0x02 = 0x113 gives 0x13, and byte 0 stays as it was.
        Ostrel::SetChecksum(reply, 6);
        QCOMPARE(int(reply[5]), (0x80 + 0x90 + 0x01 + 0x02) % 256);
        QCOMPARE(int(reply[0]), 0xAA);
    }

    void valueReplyChecksum_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("valid");
        // Validity follows the same rule as SetChecksum: byte 3 must equal the low byte of byte 1
        // plus byte 2, so 0xFF + 0x02 = 0x101 passes with 0x01.
        QTest::newRow("all zero is valid") << QByteArray::fromHex("00000000") << true;
        QTest::newRow("byte 0 is never examined") << QByteArray::fromHex("FF010203") << true;
        QTest::newRow("sum wraps") << QByteArray::fromHex("52FF0201") << true;
        QTest::newRow("wrong sum") << QByteArray::fromHex("00010204") << false;
        QTest::newRow("byte 0 does not enter the sum") << QByteArray::fromHex("01000001") << false;
    }
    void valueReplyChecksum()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, valid);
        QCOMPARE(Ostrel::IsChecksumValid(reinterpret_cast<const quint8 *>(reply.constData()), quint8(reply.size())),
                 valid);
    }
};

PROMILOG_TEST_MAIN(TestFrames)
#include "tst_frames.moc"

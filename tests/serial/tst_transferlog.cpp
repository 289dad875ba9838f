/*
 * Tests the transfer log from both sides. One side writes it through a LoggingPort wrapped around
 * a FakePort; the other reads it back with readTransferLog into request and reply pairs. Other
 * slots check three things: damaged logs are refused with the file and line named, a log folder
 * that cannot be made leaves a log that writes nothing, and opening a log in a folder prunes old
 * download logs. All slots share temp_, each using its own file or folder name inside it.
 */
#include "serial/LoggingPort.h"
#include "serial/TransferLog.h"

#include "../instrument/FakeLine.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TestTransferLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::failOnLoggedErrors(); }
    void aLoggedLineReadsBackAsItsExchanges();
    void damagedLogsAreRefusedWithTheLine_data();
    void damagedLogsAreRefusedWithTheLine();
    void anUnwritableFolderOnlyTurnsTheLogOff();
    void onlyTheNewestLogsAreKept();

private:
    // One temporary directory serves the whole test case; damaged.log is rewritten for each data
    // row.
    QTemporaryDir temp_;
};

void TestTransferLog::aLoggedLineReadsBackAsItsExchanges()
{
    const QString path = temp_.filePath(QStringLiteral("line.log"));
    const QByteArray request = QByteArray::fromHex("4056000056");
    const QByteArray reply = QByteArray::fromHex("40560157");
    const QByteArray unanswered = QByteArray::fromHex("4058010059");
    {
        // The inner block ends the port and the log before the file is read back below.
        serial::TransferLog log(path, nullptr);
        QVERIFY2(log.isWriting(), qPrintable(log.problem()));
        testsupport::FakePort fake;
        fake.baud = 9600;
        // LoggingPort forwards each call to the fake and writes the traffic into log; reads come
        // from fake.input.
        serial::LoggingPort port(fake, log);
        port.Open();
        for (char byte : request)
            port.TransmitChar(quint8(byte));
        fake.input = reply;
        QCOMPARE(port.InputCount(), reply.size());
        QByteArray got(reply.size(), '\0');
        QCOMPARE(port.Read(got.data(), int(got.size())), int(reply.size()));
        QCOMPARE(got, reply);
        for (char byte : unanswered)
            port.TransmitChar(quint8(byte));
        // Dropping the input with no reply read ends the second exchange with an empty reply, as
        // the last checks expect.
        port.ClearBuffer(true, false);  // the reply never came
        // A line break inside a note is written as a slash between spaces, keeping each event on
        // one line of the file.
        log.note(QStringLiteral("Ошибка подключения!\nПрибор не отвечает."));
        port.Close();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The header names the port, its baud rate and the 8N1 framing.
    QVERIFY2(text.contains(QStringLiteral("port fake 9600 8N1")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("TX 40 56 00 00 56")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("note Ошибка подключения! / Прибор не отвечает.")), qPrintable(text));

    QList<serial::LoggedExchange> exchanges;
    QString error;
    QVERIFY2(serial::readTransferLog(path, exchanges, error), qPrintable(error));
    // Two exchanges are expected: the first request with its reply, and the second request with
    // nothing.
    QCOMPARE(exchanges.size(), 2);
    QCOMPARE(exchanges[0].request, request);
    QCOMPARE(exchanges[0].reply, reply);
    QCOMPARE(exchanges[1].request, unanswered);
    QCOMPARE(exchanges[1].reply, QByteArray());
}

void TestTransferLog::damagedLogsAreRefusedWithTheLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("where");
    const QByteArray head = "# Promilog transfer log\nstart 2026-12-13T05:40:00\n";
    QTest::newRow("empty file") << QByteArray() << QStringLiteral(":1:");
    QTest::newRow("another file") << QByteArray("PORT /dev/pts/3\n") << QStringLiteral(":1:");
    QTest::newRow("bad hex") << head + "+0.010 TX 40 5g 00\n" << QStringLiteral(":3:");
    QTest::newRow("cut in the middle of a byte") << head + "+0.010 TX 40 56 0\n" << QStringLiteral(":3:");
    QTest::newRow("reply without request") << head + "+0.010 RX 40 56 01 57\n" << QStringLiteral(":3:");
    // The first event line is fine; the fourth lacks its time stamp.
    QTest::newRow("no time") << head + "+0.010 TX 40\nTX 41\n" << QStringLiteral(":4:");
    QTest::newRow("unknown event") << head + "+0.010 XX 40\n" << QStringLiteral(":3:");
    QTest::newRow("endless line") << head + "+0.010 TX " + QByteArray(100000, '4') + "\n" << QStringLiteral(":3:");
}

void TestTransferLog::damagedLogsAreRefusedWithTheLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, where);
    const QString path = temp_.filePath(QStringLiteral("damaged.log"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    QList<serial::LoggedExchange> exchanges;
    QString error;
    QVERIFY(!serial::readTransferLog(path, exchanges, error));
    // The message carries path:line:, e.g. the path followed by :3: for a bad first event.
    QVERIFY2(error.contains(path + where), qPrintable(error));
    // A refused log yields no exchanges at all, not even those before the bad line.
    QVERIFY(exchanges.isEmpty());
}

void TestTransferLog::anUnwritableFolderOnlyTurnsTheLogOff()
{
    const QString blocker = temp_.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A regular file sits where the folder should be, so the logs folder beneath it cannot be
    // made.
    serial::TransferLog log(blocker + QStringLiteral("/logs"));
    QVERIFY(!log.isWriting());
    QVERIFY2(log.problem().contains(blocker + QStringLiteral("/logs")), qPrintable(log.problem()));
    // Sending and noting on a log that is off must not throw and must create nothing.
    log.sent(QByteArray("\x40", 1));  // a download goes on without its log
    log.note(QStringLiteral("outcome"));
    QVERIFY(!QFileInfo::exists(blocker + QStringLiteral("/logs")));
}

void TestTransferLog::onlyTheNewestLogsAreKept()
{
    const QString folder = temp_.filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(folder));
    // Makes 32 old logs numbered 00 to 31 in their names, all sorting before a log made now.
    for (int i = 0; i < 32; ++i) {
        QFile old(QStringLiteral("%1/download-20200101-0000%2-000.log").arg(folder).arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(old.open(QIODevice::WriteOnly));
    }
    QFile other(folder + QStringLiteral("/notes.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    // Keeps 30 with the new log counted: of 32 old logs the three first by name, 00 to 02, go,
    // leaving 03 to 31 plus the new one.
    serial::TransferLog log(folder, 30);
    QVERIFY2(log.isWriting(), qPrintable(log.problem()));
    const QStringList logs = QDir(folder).entryList({QStringLiteral("download-*.log")}, QDir::Files, QDir::Name);
    QCOMPARE(logs.size(), 30);
    QCOMPARE(logs.first(), QStringLiteral("download-20200101-000003-000.log"));
    QCOMPARE(logs.last(), QFileInfo(log.path()).fileName());
    // Only names matching download-*.log are pruned; other files stay.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
}

PROMILOG_TEST_MAIN(TestTransferLog)
#include "tst_transferlog.moc"

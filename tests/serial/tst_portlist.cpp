/*
 * Checks the port-list helpers without any hardware. It covers the number read from a port name,
 * the sort order of names, the description built from adapter and maker, the folder where
 * simulators announce themselves, and the listing of those announcements. Each table-driven slot
 * feeds one free function from serial/PortList.h. The last two slots change XDG_RUNTIME_DIR and
 * put its earlier value back.
 */
#include "TestSupport.h"

#include "serial/PortList.h"

#include <QTemporaryDir>

class TestPortList : public QObject {
    Q_OBJECT
private slots:
    void portNumberOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        // Only digits at the very end count: COM3A gives 0, not 3, and a name without digits gives
        // 0.
        QTest::newRow("COM3") << "COM3" << 3;
        QTest::newRow("COM12") << "COM12" << 12;
        QTest::newRow("ttyUSB0") << "ttyUSB0" << 0;
        QTest::newRow("ttyACM17") << "ttyACM17" << 17;
        QTest::newRow("text after the digits") << "COM3A" << 0;
        QTest::newRow("no digits") << "COM" << 0;
        QTest::newRow("empty") << "" << 0;
        // For a path only the trailing digits of the last part count; the 1000 inside the path is
        // ignored, giving 2.
        QTest::newRow("announced link") << "/run/user/1000/promilog/ports/ostrel2" << 2;
    }
    void portNumberOf()
    {
        QFETCH(QString, name);
        QTEST(serial::PortNumberOf(name), "number");
    }

    void ordering_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        // Names are grouped by the text before their trailing number and then ordered by that
        // number, so COM2 precedes COM10.
        QTest::newRow("numeric, not alphabetical") << QStringList{"COM10", "COM2", "COM1"}
                                                   << QStringList{"COM1", "COM2", "COM10"};
        QTest::newRow("by text, then number") << QStringList{"ttyUSB10", "ttyUSB2", "ttyS1", "ttyACM0"}
                                              << QStringList{"ttyACM0", "ttyS1", "ttyUSB2", "ttyUSB10"};
        QTest::newRow("duplicates stay") << QStringList{"COM2", "COM1", "COM2"} << QStringList{"COM1", "COM2", "COM2"};
        // Paths come first, themselves ordered by text and then number, followed by plain device
        // names.
        QTest::newRow("paths before device names") << QStringList{"ttyS0", "/tmp/p/ostrel10", "/tmp/p/ostrel2"}
                                                   << QStringList{"/tmp/p/ostrel2", "/tmp/p/ostrel10", "ttyS0"};
        QTest::newRow("empty") << QStringList() << QStringList();
    }
    void ordering()
    {
        QFETCH(QStringList, names);
        QTEST(serial::orderedPortNames(names), "expected");
    }

    void describePort_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("adapter and maker") << "FT232R USB UART" << "FTDI" << "FT232R USB UART (FTDI)";
        // The maker is left out when the description already contains it, compared without regard
        // to case.
        QTest::newRow("maker already named") << "Prolific PL2303 adapter" << "prolific" << "Prolific PL2303 adapter";
        QTest::newRow("only the maker") << "" << "QinHeng Electronics" << "QinHeng Electronics";
        QTest::newRow("nothing said") << "" << "" << "";
        // Whitespace-only parts count as missing, so the result is empty.
        QTest::newRow("blanks only") << "  " << " " << "";
    }
    void describePort()
    {
        QFETCH(QString, description);
        QFETCH(QString, manufacturer);
        QTEST(serial::describePort(description, manufacturer), "expected");
    }

    void announcedFolderFollowsRuntimeDir()
    {
        const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
        // With the variable set, the folder is a fixed subpath of it. Without it, a folder under
        // /tmp ending in /ports is used.
        QCOMPARE(serial::announcedPortsDir(), QStringLiteral("/run/user/4242/promilog/ports"));
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(serial::announcedPortsDir().startsWith(QLatin1String("/tmp/promilog-")));
        QVERIFY(serial::announcedPortsDir().endsWith(QLatin1String("/ports")));
        qputenv("XDG_RUNTIME_DIR", previous);
    }

    // Live announcements are listed in order; links to nothing are not.
    void listsAnnouncedPorts()
    {
        QTemporaryDir runtime;
        const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        const QString folder = serial::announcedPortsDir();
        QVERIFY(QDir().mkpath(folder));
        // A link to an existing file counts as live whether or not its target is a serial line;
        // the dangling ostrel3 link below must be skipped.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), folder + QStringLiteral("/ostrel10")));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), folder + QStringLiteral("/ostrel2")));
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/pts/99"), folder + QStringLiteral("/ostrel3")));
        // ListComPorts fills the list it is given, and the stale entry must be gone afterwards.
        QStringList ports{QStringLiteral("left over")};
        serial::ListComPorts(ports);
        const QHash<QString, QString> descriptions = serial::portDescriptions();
        qputenv("XDG_RUNTIME_DIR", previous);

        QCOMPARE(descriptions.value(QStringLiteral("ostrel2")), QStringLiteral("имитатор прибора"));
        QVERIFY(!descriptions.contains(QStringLiteral("ostrel3")));

        QVERIFY(!ports.contains(QStringLiteral("left over")));
        const qsizetype two = ports.indexOf(QStringLiteral("ostrel2"));
        const qsizetype ten = ports.indexOf(QStringLiteral("ostrel10"));
        QVERIFY(two >= 0);
        // Ports are listed under their short names, with ostrel2 right before ostrel10 by number,
        // and the whole list already in orderedPortNames order.
        QCOMPARE(ten, two + 1);
        QVERIFY(!ports.contains(QStringLiteral("ostrel3")));
        QCOMPARE(serial::orderedPortNames(ports), ports);
    }
};

PROMILOG_TEST_MAIN(TestPortList)
#include "tst_portlist.moc"

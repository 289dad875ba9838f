/*
 * Checks that the main window's stored place survives closes and starts, in two ways. The first is
 * a table of frames and screen layouts passed through withTitleBarOnScreen. The second is whole
 * program starts on a private Xvfb display: the test relaunches its own executable with ChildFlag,
 * and main hands that run to runChild. runChild builds the main form against an INI file in a
 * temporary directory, waits for the server to show the window settled, prints its frame and
 * maximised state, and closes it. The parent parses that line, reads the Position group back from
 * the same file, and repeats so that each start reads what the previous close wrote.
 */
#include "DatabaseFixture.h"
#include "TestSupport.h"

#include "app/Mainunit.h"
#include "app/WindowPlacement.h"
#include "workplace/Session.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <memory>

// The main window's place kept across closes and starts: the rule that
// brings a title bar back onto a screen, and whole runs of the window on a
// real X server, with a window manager framing it and without one.
class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void titleBarBroughtOntoAScreen_data();
    void titleBarBroughtOntoAScreen();
    void sameFrameAfterEveryStart_data();
    void sameFrameAfterEveryStart();
};

namespace {

// First argument that makes main run one child start instead of the tests; the parent follows it
// with the directory and then the expected frame's x, y, width and height, in that order.
const QString ChildFlag = QStringLiteral("--placement-child");
// Starts per row; with more than one, every later start reads the place stored by the previous
// close in the same directory.
constexpr int Cycles = 5;

QString settingsPath(const QString &dir)
{
    // Parent and child share this one file: the parent seeds and checks it, and the child's form
    // opens it through options.settings.
    return dir + QStringLiteral("/Promilog.ini");
}

// An X server of its own (and a window manager on it when asked), ended with
// the test.
class XDisplay {
public:
    // Stops the window manager before the server it is connected to; each gets terminate, then
    // kill after five seconds, then another wait so neither outlives the test.
    ~XDisplay()
    {
        for (QProcess *process : {&windowManager_, &server_}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Empty when it is up; otherwise why not.
    QString start(bool withWindowManager)
    {
        // A display number of its own, away from the low ones that desktops
        // and other test runs take; a number whose server does not come up
        // (taken meanwhile) is passed over.
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        // The first number tried is 200 plus the process id modulo 500, then the next ones, twenty
        // at most; for pid 12345 that is :545 (12345 % 500 = 345), then :546 and so on.
        for (int number = 200 + int(QCoreApplication::applicationPid() % 500), tries = 0; tries < 20; ++number, ++tries) {
            // A lock file means another server holds the number, so nothing is started on it.
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            display_ = QLatin1Char(':') + QString::number(number);
            server_.start(xvfb, {display_, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                 QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                 // A server that resets when its last client leaves refuses
                                 // the next one for a moment.
                                 QStringLiteral("-noreset")});
            // Waits until the new server either exits, as when the number was taken after the lock
            // check, or answers xprop; only a server still running counts as up.
            if (QTest::qWaitFor([&] { return server_.state() == QProcess::NotRunning || answers(); }, 20000)
                && server_.state() == QProcess::Running)
                break;
            // Cleans up the failed attempt and clears display_, so an exhausted loop shows as an
            // empty display below.
            server_.kill();
            server_.waitForFinished(5000);
            display_.clear();
        }
        if (display_.isEmpty())
            return QStringLiteral("Xvfb did not come up");
        if (!withWindowManager)
            return {};
        // openbox must connect to this display rather than the caller's, and merged channels put
        // its startup messages into the failure text.
        windowManager_.setProcessEnvironment(environment());
        windowManager_.setProcessChannelMode(QProcess::MergedChannels);
        windowManager_.start(QStandardPaths::findExecutable(QStringLiteral("openbox")), {});
        // The manager has taken over once it names its check window.
        const bool managing = QTest::qWaitFor([&] {
            return rootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).contains(QStringLiteral("window id"));
        }, 20000);
        return managing ? QString()
                        : QStringLiteral("openbox did not take over display %1 (X server %2): ")
                                  .arg(display_, server_.state() == QProcess::Running ? "running" : "gone")
                              + QString::fromLocal8Bit(windowManager_.readAll());
    }

    // The caller's environment with DISPLAY set to this server and Qt forced onto xcb; xprop,
    // openbox and every child run use it.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

private:
    // Only xprop's text output is used; its exit code is ignored here.
    QString rootProperty(const QString &name) const
    {
        return testsupport::runProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), name}, 5000, environment()).out;
    }
    // The server takes connections once a client can read its root window.
    bool answers() const
    {
        return testsupport::runProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-len"),
                                                                 QStringLiteral("1")}, 5000, environment())
                   .exitCode == 0;
    }

    // Both processes live as long as this object, and the destructor stops them.
    QProcess server_;
    QProcess windowManager_;
    // The ":N" name of the running server; empty until start() finds one.
    QString display_;
};

// The window as the X server and the window manager see it: the frame's
// corner (the inside's place on the root window less the borders the manager
// announces) and the inside's size.
QRect placementOnTheServer(WId window)
{
    const testsupport::ProgramRun info =
        testsupport::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}, 5000);
    // A label missing from xwininfo's output reads as 0 instead of failing.
    const auto number = [&](const QString &label) {
        const QRegularExpressionMatch match = QRegularExpression(label + QStringLiteral(":\\s*(-?\\d+)")).match(info.out);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    };
    const QRect inside(number(QStringLiteral("Absolute upper-left X")), number(QStringLiteral("Absolute upper-left Y")),
                       number(QStringLiteral("Width")), number(QStringLiteral("Height")));
    const testsupport::ProgramRun extents = testsupport::runProgram(
        QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_FRAME_EXTENTS")},
        5000);
    const QRegularExpressionMatch borders =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents.out);
    // Without a window manager there is no extents property, and the inside is then taken as the
    // frame.
    if (!borders.hasMatch())
        return inside;
    // _NET_FRAME_EXTENTS lists left, right, top and bottom, so the first and third numbers move
    // the corner out to the frame; inside at (51, 69) with extents 1, 1, 29, 1 gives (50, 40). The
    // size stays the inside's.
    return inside.translated(-borders.captured(1).toInt(), -borders.captured(3).toInt());
}

// One start of the program in a process of its own: the main window comes up
// on its stored place, is maximised when asked, and is closed with "Выход"
// and "Да". Prints the place the server shows and whether it came up
// maximised.
int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Argument 1 is ChildFlag, argument 2 the directory, 3 to 6 the expected frame; the flags come
    // after those.
    const QString dir = arguments.value(2);
    const QRect expected(arguments.value(3).toInt(), arguments.value(4).toInt(), arguments.value(5).toInt(),
                         arguments.value(6).toInt());
    const bool framed = arguments.contains(QStringLiteral("--framed"));
    const bool maximize = arguments.contains(QStringLiteral("--maximize"));
    const QString database = dir + QStringLiteral("/prom.mdb");
    // The database is made on the first start only; later starts reuse it from the same directory.
    if (!QFile::exists(database))
        dbfixture::create(database, {});
    // While this object lives, any question the form asks is answered Yes without waiting for a
    // user.
    messages::ScopedAnswerer yes([](const messages::Message &) { return messages::Answer::Yes; });

    workplace::Session session(database);
    MainFormOptions options;
    options.templatePath = dir + QStringLiteral("/report.fr3");
    options.backupFolder = dir + QStringLiteral("/backups");
    const QString ini = settingsPath(dir);
    // The form gets a factory that opens this same INI file each time it is called.
    options.settings = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
    TMainForm form(session, options);
    form.show();
    // Exit code 2 tells the parent the form never finished activating; the parent's QVERIFY2 then
    // shows the output.
    if (!QTest::qWaitFor([&] { return form.activationDone(); }, 20000))
        return 2;
    // A window manager frames the window and then may still move it; wait
    // until the server shows it settled where it belongs, or give up and
    // report where it is.
    const WId window = form.winId();
    const bool settled = QTest::qWaitFor([&] {
        // Under a window manager, a zero top margin means the frame has not arrived yet, so the
        // server would still show only the bare inside.
        const bool hasFrame = !framed || form.windowHandle()->frameMargins().top() > 0;
        // A maximised window counts as settled wherever it is, because the parent compares frames
        // only for windows that came up normal.
        return hasFrame && (form.isMaximized() || placementOnTheServer(window) == expected);
    }, 10000);
    if (!settled)
        std::fprintf(stderr, "the window did not settle where expected\n");
    // Measured whether or not the wait succeeded, so a wrong place reaches the parent as numbers
    // instead of as a timeout.
    const QRect seen = placementOnTheServer(window);
    const bool cameUpMaximized = form.isMaximized();
    // Maximising comes after the measurement, so seen is still the normal frame while the close
    // stores a maximised state.
    if (maximize) {
        form.showMaximized();
        // A width on the server larger than the expected frame's shows that the maximise took
        // effect.
        if (!QTest::qWaitFor([&] { return form.isMaximized() && placementOnTheServer(window).width() > expected.width(); },
                             10000))
            std::fprintf(stderr, "the window was not maximised\n");
    }
    form.close();
    // This line is the only result the parent receives, and it parses it with a regular
    // expression, so the two formats must change together.
    std::printf("frame %d %d %d %d maximized %d\n", seen.x(), seen.y(), seen.width(), seen.height(),
                cameUpMaximized ? 1 : 0);
    return 0;
}

// Reads Left, Top, Width and Height from the Position group; a missing key reads as 0.
QRect storedFrame(const QString &dir)
{
    QSettings settings(settingsPath(dir), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Position"));
    return QRect(settings.value(QStringLiteral("Left")).toInt(), settings.value(QStringLiteral("Top")).toInt(),
                 settings.value(QStringLiteral("Width")).toInt(), settings.value(QStringLiteral("Height")).toInt());
}

} // namespace

void TestWindowPlacement::titleBarBroughtOntoAScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("placed");
    const QList<QRect> one = {QRect(0, 0, 1280, 1024)};
    const QList<QRect> two = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    QTest::newRow("on the screen") << QRect(50, 40, 700, 500) << one << QRect(50, 40, 700, 500);
    QTest::newRow("lower part off the bottom") << QRect(50, 900, 700, 500) << one << QRect(50, 900, 700, 500);
    QTest::newRow("title bar above the top") << QRect(50, -60, 700, 500) << one << QRect(50, 0, 700, 500);
    QTest::newRow("title bar half above the top") << QRect(50, -10, 700, 500) << one << QRect(50, 0, 700, 500);
    // A frame below the bottom is raised until it ends at the screen's bottom: 1024 - 500 = 524.
    QTest::newRow("below the bottom") << QRect(50, 1100, 700, 500) << one << QRect(50, 524, 700, 500);
    // With x -680 only 20 of 700 pixels are left on the screen, so the frame moves to x 0; at
    // -600, 100 pixels stay and the frame is kept.
    QTest::newRow("all but a sliver off the left") << QRect(-680, 40, 700, 500) << one << QRect(0, 40, 700, 500);
    QTest::newRow("enough title bar to grab on the left") << QRect(-600, 40, 700, 500) << one
                                                          << QRect(-600, 40, 700, 500);
    QTest::newRow("across two screens") << QRect(1000, 40, 700, 500) << two << QRect(1000, 40, 700, 500);
    // Past the right screen the frame is pulled back to end at that screen's right edge: 1280 +
    // 1920 - 700 = 2500.
    QTest::newRow("past the right screen goes to it") << QRect(3400, 40, 700, 500) << two << QRect(2500, 40, 700, 500);
    // With only one screen left, x 1500 comes back to 1280 - 700 = 580.
    QTest::newRow("where a screen was unplugged") << QRect(1500, 40, 700, 500) << one << QRect(580, 40, 700, 500);
    // A frame larger than the screen keeps its size and gets its corner moved to the screen's
    // origin.
    QTest::newRow("larger than the screen") << QRect(-100, -100, 1500, 1200) << one << QRect(0, 0, 1500, 1200);
    // With no screens at all, the frame is returned unchanged.
    QTest::newRow("no screen known") << QRect(50, -60, 700, 500) << QList<QRect>{} << QRect(50, -60, 700, 500);
}

void TestWindowPlacement::titleBarBroughtOntoAScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, placed);
    // The rule is tested as a plain function on rectangles, without any real screen.
    QCOMPARE(withTitleBarOnScreen(frame, 20, screens), placed);
}

void TestWindowPlacement::sameFrameAfterEveryStart_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<bool>("closeMaximized");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("openbox") << true << QRect(50, 40, 760, 560) << false << QRect(50, 40, 760, 560);
    QTest::newRow("no window manager") << false << QRect(50, 40, 760, 560) << false << QRect(50, 40, 760, 560);
    // Closing maximised must leave the normal frame in the four numbers and make the later starts
    // come up maximised.
    QTest::newRow("openbox, closed maximised") << true << QRect(50, 40, 760, 560) << true << QRect(50, 40, 760, 560);
    // A place above the top comes back at y 0 on every start, and that corrected frame is the one
    // stored.
    QTest::newRow("openbox, stored above the screen") << true << QRect(50, -300, 760, 560) << false
                                                      << QRect(50, 0, 760, 560);
}

void TestWindowPlacement::sameFrameAfterEveryStart()
{
    QFETCH(bool, windowManager);
    QFETCH(QRect, stored);
    QFETCH(bool, closeMaximized);
    QFETCH(QRect, expected);
    // These external programs are needed for the run; a missing one skips the row instead of
    // failing it.
    for (const char *tool : {"Xvfb", "openbox", "xprop", "xwininfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    }
    // Declared before the runs, so its destructor stops the server only after the last child has
    // exited.
    XDisplay display;
    const QString why = display.start(windowManager);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QTemporaryDir dir;
    {
        // Kept in its own scope so that this QSettings is destroyed, and its contents written,
        // before the first child reads the file.
        QSettings settings(settingsPath(dir.path()), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Position"));
        Placement{stored, false}.write(settings);
    }

    for (int cycle = 1; cycle <= Cycles; ++cycle) {
        QStringList arguments = {ChildFlag, dir.path(), QString::number(expected.x()), QString::number(expected.y()),
                                 QString::number(expected.width()), QString::number(expected.height())};
        if (windowManager)
            arguments << QStringLiteral("--framed");
        // Only the first start maximises; the later starts check that the state comes back from
        // the file by itself.
        if (closeMaximized && cycle == 1)
            arguments << QStringLiteral("--maximize");
        const testsupport::ProgramRun run =
            testsupport::runProgram(QCoreApplication::applicationFilePath(), arguments, 60000, display.environment());
        const QString where = QStringLiteral("start %1: %2%3").arg(cycle).arg(run.out, run.err);
        QVERIFY2(run.exitCode == 0, qPrintable(where));
        const QRegularExpressionMatch seen =
            QRegularExpression(QStringLiteral("frame (-?\\d+) (-?\\d+) (\\d+) (\\d+) maximized (\\d)")).match(run.out);
        QVERIFY2(seen.hasMatch(), qPrintable(where));
        const bool cameUpMaximized = seen.captured(5) == QLatin1String("1");
        // Coming up maximised is expected only on starts after the first of a row closed
        // maximised.
        QCOMPARE(cameUpMaximized, closeMaximized && cycle > 1);
        // A maximised window's frame on the server is not the stored one, so only normal starts
        // compare the frame.
        if (!cameUpMaximized) {
            const QRect frame(seen.captured(1).toInt(), seen.captured(2).toInt(), seen.captured(3).toInt(),
                              seen.captured(4).toInt());
            QVERIFY2(frame == expected, qPrintable(where));
        }
        // The four numbers stay those of the normal window, whatever the state.
        const QRect kept = storedFrame(dir.path());
        QVERIFY2(kept == expected, qPrintable(where + QStringLiteral("stored %1 %2 %3 %4")
                                                        .arg(kept.x()).arg(kept.y()).arg(kept.width()).arg(kept.height())));
        // A fresh QSettings, opened after the child has exited, sees the file as the child left
        // it; the flag is stored as the text 1 or 0.
        QSettings settings(settingsPath(dir.path()), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Position/Maximized")).toString(),
                 closeMaximized ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

int main(int argc, char **argv)
{
    // A child run skips the test runner entirely and builds its own QApplication.
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == ChildFlag)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    // With a fixed 96 DPI, point sizes give the same pixel sizes whatever the X server reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    testsupport::failOnLoggedErrors();
    TestWindowPlacement test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&test, argc, argv);
    // A nonzero failure count is returned as it is; otherwise errors logged outside any test
    // function still fail the run.
    return failed ? failed : (testsupport::loggedErrorsOutsideTests() ? 1 : 0);
}

#include "tst_window_placement.moc"

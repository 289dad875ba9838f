#pragma once

#include "clock/WallClock.h"
#include "messages/Messages.h"

#include <QList>
#include <QRect>
#include <QProcessEnvironment>
#include <QString>
#include <QtTest>

// How QCOMPARE shows a moment that differs.
inline char *toString(const WallClock &moment)
{
    return QTest::toString(moment.isValid() ? moment.toStoredText() : QStringLiteral("(invalid)"));
}

namespace testsupport {

// Directory of the project's sources and of the built programs (set by CTest).
QString sourceDir();
QString binDir();
// ../shared/fixtures beside the project, where the real Access files live.
QString fixturesDir();

// The numbers first to last, for comparing lists of test numbers.
QList<int> range(int first, int last);

// Windows grow from their design size to fit the font in use: a control keeps
// its design place or lies right of and below it, and is never smaller than
// its design size. Empty when `actual` does that, else what it breaks.
QString beyondDesign(const QRect &actual, const QRect &design);

// Records every message box the code under test raises and answers it from a
// queue (Yes/Ok when the queue is empty).
class MessageRecorder {
public:
    MessageRecorder();
    void queueAnswer(messages::Answer answer) { answers_.append(answer); }
    const QList<messages::Message> &messages() const { return messages_; }
    void clear() { messages_.clear(); }

private:
    QList<messages::Message> messages_;
    QList<messages::Answer> answers_;
    messages::ScopedAnswerer scope_;
};

// What a program run to its end left behind. exitCode is -1 when it crashed
// or had to be killed for taking longer than allowed.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};
// Runs `program` and waits up to `timeoutMs` for it, in `environment` when
// one is given (the test's own environment otherwise).
ProgramRun runProgram(const QString &program, const QStringList &arguments, int timeoutMs = 60000,
                      const QProcessEnvironment &environment = {});

// While it lives, this process and the programs it starts run in a time
// zone with daylight saving (Europe/Berlin); the zone in force before comes
// back when it goes. Where that zone is not installed, the system takes the
// name for UTC: tests that need the gap skip unless installed() says so.
class DaylightSavingZone {
public:
    DaylightSavingZone();
    ~DaylightSavingZone();
    DaylightSavingZone(const DaylightSavingZone &) = delete;
    DaylightSavingZone &operator=(const DaylightSavingZone &) = delete;

    static bool installed();

private:
    bool hadZone_;
    QByteArray zone_;
};

// Makes a test fail when the code under test logs a warning or critical
// message through Qt's logging. Call from initTestCase().
void failOnLoggedErrors();
bool loggedErrorsOutsideTests();

} // namespace testsupport

// Like QTEST_MAIN, with a QApplication and the logged-error guard.
#define PROMILOG_TEST_MAIN(TestClass)                                  \
    int main(int argc, char **argv)                                    \
    {                                                                  \
        QApplication app(argc, argv);                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                       \
        testsupport::failOnLoggedErrors();                             \
        TestClass tc;                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                     \
        const int failed = QTest::qExec(&tc, argc, argv);              \
        return failed ? failed : (testsupport::loggedErrorsOutsideTests() ? 1 : 0); \
    }

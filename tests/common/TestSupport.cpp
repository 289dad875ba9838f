/*
 * Helpers shared by the tests: where sources, built programs and fixtures are, running external
 * programs with a time limit, checking window geometry against its design, answering message
 * boxes, switching to a time zone with daylight saving, and turning logged Qt warnings into
 * failures. The logging guard keeps process-wide state. failOnLoggedErrors installs a handler that
 * chains to the previous one and either fails the current test function or sets a flag that
 * loggedErrorsOutsideTests later reports.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <ctime>

namespace testsupport {

QString sourceDir()
{
    // The environment variable, when set, overrides the path compiled in.
    return qEnvironmentVariable("PROMILOG_SOURCE_DIR", QStringLiteral(PROMILOG_DEFAULT_SOURCE_DIR));
}

QString binDir()
{
    return qEnvironmentVariable("PROMILOG_BIN_DIR", QStringLiteral(PROMILOG_DEFAULT_BIN_DIR));
}

namespace {
const char ZoneName[] = "Europe/Berlin";
} // namespace

// Remembers whether TZ was set and its value; tzset() then makes the C library reread TZ at once.
DaylightSavingZone::DaylightSavingZone()
    : hadZone_(qEnvironmentVariableIsSet("TZ")), zone_(qgetenv("TZ"))
{
    qputenv("TZ", ZoneName);
    tzset();
}

DaylightSavingZone::~DaylightSavingZone()
{
    // Restores the exact earlier state, including TZ being unset, and tzset() applies it.
    if (hadZone_)
        qputenv("TZ", zone_);
    else
        qunsetenv("TZ");
    tzset();
}

bool DaylightSavingZone::installed()
{
    return QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QLatin1StringView(ZoneName));
}

QString fixturesDir()
{
    return QDir(sourceDir()).absoluteFilePath(QStringLiteral("../shared/fixtures"));
}

ProgramRun runProgram(const QString &program, const QStringList &arguments, int timeoutMs,
                      const QProcessEnvironment &environment)
{
    QProcess process;
    // An empty environment means none was given, so the child inherits the test's own.
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // On timeout the program is killed and waited for, so its output so far can still be read.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    // A killed program ends with CrashExit, so it reports -1 like a crash.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Empty when last is below first; range(3, 5) gives 3, 4, 5.
QList<int> range(int first, int last)
{
    QList<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.append(n);
    return numbers;
}

QString beyondDesign(const QRect &actual, const QRect &design)
{
    QStringList broken;
    // Checks only lower bounds on position and size; e.g. actual 10,5 100x20 against design 10,8
    // 80x30 gives "10,5 100x20 is moved up or left of 10,8 and smaller than 80x30".
    if (actual.x() < design.x() || actual.y() < design.y())
        broken << QStringLiteral("moved up or left of %1,%2").arg(design.x()).arg(design.y());
    if (actual.width() < design.width() || actual.height() < design.height())
        broken << QStringLiteral("smaller than %1x%2").arg(design.width()).arg(design.height());
    if (broken.isEmpty())
        return {};
    return QStringLiteral("%1,%2 %3x%4 is ")
               .arg(actual.x()).arg(actual.y()).arg(actual.width()).arg(actual.height())
           + broken.join(QStringLiteral(" and "));
}

MessageRecorder::MessageRecorder()
    : scope_([this](const messages::Message &message) {
          messages_.append(message);
          if (!answers_.isEmpty())
              return answers_.takeFirst();
          return message.buttons == messages::Buttons::YesNo ? messages::Answer::Yes : messages::Answer::Ok;
      })
{
}

namespace {
QtMessageHandler previousHandler = nullptr;
bool loggedOutsideTests = false;

// The previous handler still prints the message. Only warnings and critical messages count; debug
// and info pass, and fatal is left to the previous handler.
void failingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (previousHandler)
        previousHandler(type, context, text);
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return;
    // Inside a test function the failure points at the logging source line. Outside one, e.g.
    // before qExec starts, only the flag is set, which PROMILOG_TEST_MAIN turns into exit code 1.
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(QStringLiteral("logged: ") + text), context.file ? context.file : "", context.line);
    else
        loggedOutsideTests = true;
}
} // namespace

void failOnLoggedErrors()
{
    previousHandler = qInstallMessageHandler(failingHandler);
}

bool loggedErrorsOutsideTests()
{
    return loggedOutsideTests;
}

} // namespace testsupport

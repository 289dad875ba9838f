/*
 * Runs the external ostrel-sim program for tests and gives the process a private XDG_RUNTIME_DIR
 * while a PrivatePortsFolder lives. SimulatorProcess starts the program, reads the port name from
 * its first output line, and stops it when destroyed.
 */
#include "SimulatorProcess.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>

namespace testsupport {

PrivatePortsFolder::PrivatePortsFolder()
    : previous_(qgetenv("XDG_RUNTIME_DIR")), hadPrevious_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
{
    // The variable is set in this process's environment, so processes started afterwards inherit
    // the private folder.
    qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
}

PrivatePortsFolder::~PrivatePortsFolder()
{
    // The variable is restored only if it was set before, so an unset variable is not left set to
    // an empty value.
    if (hadPrevious_)
        qputenv("XDG_RUNTIME_DIR", previous_);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

QString SimulatorProcess::program()
{
    return QDir(binDir()).absoluteFilePath(QStringLiteral("ostrel-sim"));
}

SimulatorProcess::SimulatorProcess(const QStringList &arguments)
{
    process_.start(program(), arguments);
    // If the program does not start within 10 seconds or never prints a "PORT " line within 15,
    // port_ stays empty and started() is false.
    if (!process_.waitForStarted(10000))
        return;
    QDeadlineTimer deadline(15000);
    while (!process_.canReadLine() && process_.state() == QProcess::Running && !deadline.hasExpired())
        process_.waitForReadyRead(200);
    const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
    if (line.startsWith(QLatin1String("PORT ")))
        port_ = line.mid(5);
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

QString SimulatorProcess::standardError()
{
    return QString::fromLocal8Bit(process_.readAllStandardError());
}

int SimulatorProcess::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // Waits up to 10 seconds after terminate, then kills the process and returns -1.
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
            return -1;
        }
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

} // namespace testsupport

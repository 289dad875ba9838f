#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Gives this process and the simulators it starts a ports folder of their
// own, so announced ports of other runs never show up in a test.
class PrivatePortsFolder {
public:
    PrivatePortsFolder();
    ~PrivatePortsFolder();
    QString runtimeDir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
};

// ostrel-sim from the build's bin folder, started with the given options and
// stopped with SIGTERM when the object goes.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList &arguments);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    // The port it printed, empty when it did not start.
    QString port() const { return port_; }
    bool started() const { return !port_.isEmpty(); }
    QProcess &process() { return process_; }
    QString standardError();
    // Sends SIGTERM and waits; the exit code, or -1 when it did not end.
    int stop();

    static QString program();

private:
    QProcess process_;
    QString port_;
};

} // namespace testsupport

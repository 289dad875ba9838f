#pragma once

#include <QByteArray>
#include <QStringList>

// What the Access reader process may use before it is stopped. libmdb can
// loop, grow without bound or crash on a damaged file; these keep the cost of
// such a file to a refused import.
struct AccessReaderLimits {
    int cpuSeconds = 30;
    int wallSeconds = 60;
    qint64 memoryBytes = qint64(512) << 20;
    qint64 outputBytes = qint64(128) << 20;
};

struct AccessReaderRun {
    bool finished = false;  // false when it crashed, ran past a limit or could not start
    int exitCode = -1;
    QByteArray output;
};

// Runs the reader program (found beside the running program) with these
// arguments and limits, its warnings discarded, and collects its output.
AccessReaderRun runAccessReader(const QStringList &arguments, const AccessReaderLimits &limits);

// Where the reader program is looked for; empty when it is nowhere.
QString accessReaderProgram();

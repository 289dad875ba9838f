/*
 * Finds the reader program and runs it as a child process bounded in CPU time, memory, elapsed
 * time and output size, collecting what it writes on standard output. The limits are set in the
 * child before the program starts; sanitizer builds bound memory through the sanitizer's option
 * instead. finished is set, with the exit code, only for a run that exits normally within every
 * limit. Otherwise the caller gets finished false and exit code -1.
 */
#include "database/AccessReaderProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
#else
constexpr bool AddressSanitizer = false;
#endif

void limit(int resource, rlim_t value)
{
    // Soft and hard limits are the same, so the reader cannot raise them again.
    const rlimit bound{value, value};
    setrlimit(resource, &bound);
}

} // namespace

QString accessReaderProgram()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // Beside the program when run from its folder or installed into bin; in
    // the build tree the tests run from a folder beside the programs'.
    for (const QString &candidate : {dir, dir + QStringLiteral("/../libexec/promilog"), dir + QStringLiteral("/../bin")}) {
        const QFileInfo program(candidate + QStringLiteral("/promilog-access-reader"));
        if (program.isFile() && program.isExecutable())
            return program.canonicalFilePath();
    }
    return {};
}

AccessReaderRun runAccessReader(const QStringList &arguments, const AccessReaderLimits &limits)
{
    AccessReaderRun run;
    const QString program = accessReaderProgram();
    if (program.isEmpty())
        return run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The address sanitizer reserves terabytes of address space up front, so
    // its builds bound the reader's resident memory through the sanitizer.
    if (AddressSanitizer) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
        // This converts bytes to megabytes: the default 512 << 20 gives hard_rss_limit_mb=512.
        options += QStringLiteral(":hard_rss_limit_mb=%1").arg(limits.memoryBytes >> 20);
        environment.insert(QStringLiteral("ASAN_OPTIONS"), options);
        process.setProcessEnvironment(environment);
    }
    process.setChildProcessModifier([limits] {
        limit(RLIMIT_CPU, rlim_t(limits.cpuSeconds));
        if (!AddressSanitizer)
            limit(RLIMIT_AS, rlim_t(limits.memoryBytes));
        // A file size limit of zero keeps the reader from writing any file, and a core limit of
        // zero keeps it from dumping core.
        limit(RLIMIT_FSIZE, 0);
        limit(RLIMIT_CORE, 0);
    });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return run;
    const QDeadlineTimer deadline(std::chrono::seconds(limits.wallSeconds));
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired() || run.output.size() > limits.outputBytes) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        // Waking at least every 100 ms lets the deadline and output size be checked even while the
        // reader writes nothing.
        process.waitForReadyRead(100);
        run.output += process.readAllStandardOutput();
    }
    // Collects any output written between the last read and the exit.
    run.output += process.readAllStandardOutput();
    // Output can still pass the limit in this last read, so the size is checked again.
    if (process.exitStatus() != QProcess::NormalExit || run.output.size() > limits.outputBytes)
        return run;
    run.finished = true;
    run.exitCode = process.exitCode();
    return run;
}

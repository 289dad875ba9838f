/*
 * Implements download. It requires --port, accepts --count from 1 to 3000, --db and --log, and
 * reads tests from the instrument through workplace::download. With --log the serial port is
 * wrapped in a LoggingPort. Without --db the tests are printed to stdout; with it they are stored
 * in the database. The observer speaks only for an incomplete reading and keeps it. Exit status is
 * 0 when all tests were read, 2 when a partial reading was stored, and 1 when the download failed.
 */
#include "BadArguments.h"
#include "Commands.h"
#include "TestLine.h"

#include "database/Database.h"
#include "database/TestStore.h"
#include "instrument/DownloadSummary.h"
#include "instrument/Ostrel.h"
#include "serial/ComPort.h"
#include "serial/LoggingPort.h"
#include "serial/TransferLog.h"
#include "workplace/Download.h"
#include "workplace/DownloadLog.h"
#include "workplace/DownloadWording.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <optional>

namespace {

// The upper bound for --count and its value when the option is absent.
constexpr int MaxCount = 3000;

// Incomplete (2) lets a script tell a partial download apart from a failure.
enum Status { AllRead = 0, Failed = 1, Incomplete = 2 };

// Without a database the tests are listed on stdout.
class PrintingSink final : public workplace::TestSink {
public:
    teststore::Counts take(const QString &deviceId, const QList<TestRow> &tests) override
    {
        QTextStream out(stdout);
        // Each row is a copy, so deviceId is set without touching the caller's list.
        for (TestRow row : tests) {
            row.deviceId = deviceId;
            writeTestLine(out, row);
        }
        // The counts are the number of tests printed and zero, since nothing is stored.
        return {int(tests.size()), 0};
    }
};

// The database is opened only when there is something to store, as the
// load window's storing would.
class DatabaseSink final : public workplace::TestSink {
public:
    explicit DatabaseSink(const QString &path) : path_(path) {}
    teststore::Counts take(const QString &deviceId, const QList<TestRow> &tests) override
    {
        // A new Database is opened on each take call, so the file is touched only when tests
        // arrive.
        Database database(path_);
        database.open();
        return teststore::store(database, deviceId, tests);
    }

private:
    QString path_;
};

// Reading that stopped early is said at once and what was read is kept.
class ConsoleObserver final : public workplace::DownloadObserver {
public:
    // Progress notices are ignored; the command prints only at the end.
    void identified(const QString &) override {}
    void counted(quint32, quint32) override {}
    void reading(quint32) override {}
    bool keepIncomplete(const workplace::DownloadOutcome &incomplete) override
    {
        QTextStream(stderr) << workplace::message(incomplete) << '\n';
        // Returning true asks the download to keep the tests read before it stopped.
        return true;
    }
};

int download(const QString &portName, quint32 requested, const QString &databasePath, const QString &logPath)
{
    serial::ComPort line;
    line.setPortName(portName);
    // The log is for support: one that cannot be written never stops the download.
    std::optional<serial::TransferLog> log;
    std::optional<serial::LoggingPort> logged;
    if (!logPath.isEmpty()) {
        // The log has no parent. A log that fails to open is reported, but it is still wrapped
        // around the line.
        log.emplace(logPath, nullptr);
        if (!log->isWriting())
            QTextStream(stderr) << log->problem() << '\n';
        logged.emplace(line, *log);
    }
    // The logging wrapper is used when it exists, otherwise the bare line. The optional stays in
    // scope for the whole download.
    serial::Port &port = logged ? static_cast<serial::Port &>(*logged) : line;
    Ostrel instrument;
    PrintingSink printing;
    DatabaseSink storing(databasePath);
    ConsoleObserver observer;
    // parser.value of an unset --db is empty, so without --db the tests are printed. This command
    // does not fall back to the default database as the others do.
    workplace::TestSink &sink = databasePath.isEmpty() ? static_cast<workplace::TestSink &>(printing) : storing;
    const workplace::DownloadOutcome outcome = workplace::download(instrument, port, requested, sink, observer);
    if (log)
        workplace::noteOutcome(*log, outcome);
    // Any outcome other than Stored, including a partial reading that was declined, ends with its
    // message and status 1.
    if (outcome.kind != workplace::DownloadOutcome::Kind::Stored) {
        // An incomplete download the operator declined is never asked here.
        QTextStream(stderr) << workplace::message(outcome) << '\n';
        return Failed;
    }
    if (!databasePath.isEmpty()) {
        // The summary's carriage returns are turned into newlines for the console.
        QTextStream(stdout) << instrument::downloadSummaryText(qint32(outcome.available), outcome.counts.loaded,
                                                               outcome.counts.added)
                                   .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                            << '\n';
    }
    return outcome.allRead() ? AllRead : Incomplete;
}

} // namespace

int downloadCommand(const QStringList &args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    const QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("PORT"));
    const QCommandLineOption countOption(QStringLiteral("count"), QString(), QStringLiteral("N"));
    const QCommandLineOption dbOption(QStringLiteral("db"), QString(), QStringLiteral("FILE|URI"));
    const QCommandLineOption logOption(QStringLiteral("log"), QString(), QStringLiteral("FILE"));
    parser.addOptions({portOption, countOption, dbOption, logOption});
    const QString usage
        = QStringLiteral("Использование: promilog-cli download --port PORT [--count N] [--db FILE|URI] [--log FILE]\n");
    // Positional arguments are refused, and --port is required.
    if (!parser.parse(QStringList{QStringLiteral("download")} + args) || !parser.positionalArguments().isEmpty()
        || !parser.isSet(portOption)) {
        return badArguments(parser, usage);
    }
    int count = MaxCount;
    if (parser.isSet(countOption)) {
        bool ok = false;
        // toInt fails on text such as "abc" or "10x". Values of 0 or 3001 are refused by the range
        // check.
        count = parser.value(countOption).toInt(&ok);
        if (!ok || count < 1 || count > MaxCount) {
            err << "Число тестов --count задаётся от 1 до " << MaxCount << '\n';
            return Failed;
        }
    }
    return download(parser.value(portOption), quint32(count), parser.value(dbOption), parser.value(logOption));
}

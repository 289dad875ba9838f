#include "BadArguments.h"
#include "Commands.h"
#include "TestLine.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/DownloadedTests.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"
#include "database/ScratchQuery.h"
#include "database/TestStore.h"
#include "instrument/DownloadSummary.h"
#include "instrument/Ostrel.h"
#include "serial/ComPort.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace {

constexpr int MaxCount = 3000;

enum Status { AllRead = 0, Failed = 1, Incomplete = 2 };

void printRecords(const QString &deviceId, const QList<OstrelRecord> &records)
{
    QTextStream out(stdout);
    for (TestRow row : testRowsOf(records)) {
        row.deviceId = deviceId;
        writeTestLine(out, row);
    }
}

// Stores the tests the way the load window does and prints the main
// window's summary; false after a database error.
bool storeRecords(const QString &databasePath, const Ostrel &instrument)
{
    const QList<TestRow> rows = testRowsOf(instrument.Records);
    teststore::Counts counts;
    try {
        Database database(databasePath);
        database.open();
        ListQuery list(database);
        list.setStatement(listStatement(FilterState{}));
        list.open();
        ScratchQuery scratch(database);
        counts = teststore::store(list, scratch, instrument.SerialNumber, rows,
                                  [&counts](const teststore::Counts &soFar) { counts = soFar; });
    } catch (const DatabaseError &error) {
        QTextStream(stderr) << error.message() << '\n' << "Сохранено новых записей: " << counts.added << '\n';
        return false;
    }
    QTextStream(stdout) << instrument::downloadSummaryText(qint32(instrument.Available), counts.loaded, counts.added)
                               .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                        << '\n';
    return true;
}

// The load window's sequence without the window: connect, identify, read the
// ring, fetch the newest tests, disconnect. With a database the tests are
// stored instead of printed.
int download(const QString &portName, quint32 requested, const QString &databasePath)
{
    QTextStream err(stderr);
    serial::ComPort port;
    port.setPortName(portName);
    Ostrel instrument;
    if (!instrument.Connect(&port)) {
        err << "Ошибка подключения!\n";
        return Failed;
    }
    Status status = AllRead;
    if (!instrument.ReadIdentity()) {
        err << "Ошибка запроса серийного номера!\n";
        status = Failed;
    } else if (!instrument.ReadPointers()) {
        err << "Ошибка запроса кол-ва записей!\n";
        status = Failed;
    } else {
        const quint32 count = qMin(requested, instrument.Available);
        if (!instrument.ReadRecords(count, nullptr, nullptr)) {
            if (instrument.Records.isEmpty()) {
                err << "Ошибка загрузки результатов тестов!\n";
                status = Failed;
            } else {
                // Flushed now: a storing error is written through another
                // stream and must not come before it.
                err << "Загружены не все данные!\n" << Qt::flush;
                status = Incomplete;
            }
        }
        if (status != Failed && databasePath.isEmpty())
            printRecords(instrument.SerialNumber, instrument.Records);
        else if (status != Failed && !storeRecords(databasePath, instrument))
            status = Failed;
    }
    instrument.Disconnect();
    return status;
}

} // namespace

int downloadCommand(const QStringList &args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    const QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("PORT"));
    const QCommandLineOption countOption(QStringLiteral("count"), QString(), QStringLiteral("N"));
    const QCommandLineOption dbOption(QStringLiteral("db"), QString(), QStringLiteral("FILE"));
    parser.addOptions({portOption, countOption, dbOption});
    const QString usage = QStringLiteral("Использование: promilog-cli download --port PORT [--count N] [--db FILE]\n");
    if (!parser.parse(QStringList{QStringLiteral("download")} + args) || !parser.positionalArguments().isEmpty()
        || !parser.isSet(portOption)) {
        return badArguments(parser, usage);
    }
    int count = MaxCount;
    if (parser.isSet(countOption)) {
        bool ok = false;
        count = parser.value(countOption).toInt(&ok);
        if (!ok || count < 1 || count > MaxCount) {
            err << "Число тестов --count задаётся от 1 до " << MaxCount << '\n';
            return Failed;
        }
    }
    return download(parser.value(portOption), quint32(count), parser.value(dbOption));
}

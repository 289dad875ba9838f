#include "Commands.h"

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
    for (const OstrelRecord &record : records) {
        out << deviceId << '\t' << record.SerialNo << '\t'
            << record.dateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) << '\t' << record.AlcoholContent
            << '\t' << record.TestMode << '\t' << record.ResultCode << '\n';
    }
}

// The load window's sequence without the window: connect, identify, read the
// ring, fetch the newest tests, disconnect.
int download(const QString &portName, quint32 requested)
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
                err << "Загружены не все данные!\n";
                status = Incomplete;
            }
        }
        if (status != Failed)
            printRecords(instrument.SerialNumber, instrument.Records);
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
    parser.addOptions({portOption, countOption});
    const QString usage = QStringLiteral("Использование: promilog-cli download --port PORT [--count N]\n");
    if (!parser.parse(QStringList{QStringLiteral("download")} + args) || !parser.positionalArguments().isEmpty()
        || !parser.isSet(portOption)) {
        err << parser.errorText() << '\n' << usage;
        return Failed;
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
    return download(parser.value(portOption), quint32(count));
}

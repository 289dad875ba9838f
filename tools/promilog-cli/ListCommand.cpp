#include "Commands.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace {

QDate isoDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

int listCommand(const QStringList &args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    const QCommandLineOption dbOption(QStringLiteral("db"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption deviceOption(QStringLiteral("device"), QString(), QStringLiteral("ID"));
    const QCommandLineOption fromOption(QStringLiteral("from"), QString(), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption toOption(QStringLiteral("to"), QString(), QStringLiteral("YYYY-MM-DD"));
    parser.addOptions({dbOption, deviceOption, fromOption, toOption});
    const QString usage
        = QStringLiteral("Использование: promilog-cli list --db FILE [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD]\n");
    if (!parser.parse(QStringList{QStringLiteral("list")} + args) || !parser.positionalArguments().isEmpty()
        || !parser.isSet(dbOption)) {
        err << parser.errorText() << '\n' << usage;
        return 1;
    }
    FilterState filter;
    if (parser.isSet(deviceOption)) {
        filter.deviceIndex = 1;
        filter.deviceText = parser.value(deviceOption);
    }
    if (parser.isSet(fromOption) != parser.isSet(toOption)) {
        err << "Даты --from и --to задаются вместе\n" << usage;
        return 1;
    }
    if (parser.isSet(fromOption)) {
        filter.dateFilterOn = true;
        filter.from = isoDate(parser.value(fromOption));
        filter.to = isoDate(parser.value(toOption));
        if (!filter.from.isValid() || !filter.to.isValid()) {
            err << "Неверная дата: ожидается ГГГГ-ММ-ДД\n";
            return 1;
        }
    }

    try {
        Database database(parser.value(dbOption));
        database.open();
        ListQuery list(database);
        list.setStatement(listStatement(filter));
        list.open();
        QTextStream out(stdout);
        for (int i = 0; i < list.recordCount(); ++i) {
            const TestRow row = list.row(i);
            out << row.deviceId << '\t' << row.serialNo << '\t'
                << row.dateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) << '\t' << row.alcoholContent << '\t'
                << row.testMode << '\t' << row.resultCode << '\n';
        }
    } catch (const DatabaseError &e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}

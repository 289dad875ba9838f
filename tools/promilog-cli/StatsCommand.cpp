#include "BadArguments.h"
#include "Commands.h"
#include "DatabaseOption.h"
#include "FilterOptions.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/ScratchQuery.h"
#include "statistics/CalibrationChecks.h"
#include "statistics/DeviceStatistics.h"
#include "statistics/StatisticsJson.h"
#include "statistics/StatisticsTable.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QTextStream>

namespace {

const QString Usage = QStringLiteral("Использование: promilog-cli stats [--db FILE] [--device ID] "
                                     "[--from YYYY-MM-DD --to YYYY-MM-DD] [--json]\n");

// Columns padded to their widest cell, two blanks apart.
void writeTable(QTextStream &out, const statistics::StatisticsTable &table)
{
    QList<QStringList> lines{table.header};
    for (const auto &row : table.rows) {
        QStringList texts;
        for (const statistics::StatisticsCell &cell : row)
            texts.append(cell.text);
        lines.append(texts);
    }
    QList<qsizetype> widths(table.header.size(), 0);
    for (const QStringList &line : std::as_const(lines))
        for (qsizetype c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    for (const QStringList &line : std::as_const(lines)) {
        QString text;
        for (qsizetype c = 0; c < line.size(); ++c)
            text += (c == 0 ? line[c].leftJustified(widths[c]) : QStringLiteral("  ") + line[c].rightJustified(widths[c]));
        out << text.trimmed() << '\n';
    }
}

} // namespace

int statsCommand(const QStringList &args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    const DatabaseOption dbOption;
    dbOption.addTo(parser);
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    parser.addOption(jsonOption);
    const FilterOptions filterOptions;
    filterOptions.addTo(parser);
    if (!parser.parse(QStringList{QStringLiteral("stats")} + args) || !parser.positionalArguments().isEmpty()) {
        return badArguments(parser, Usage);
    }
    FilterState filter;
    if (!filterOptions.read(parser, filter, err))
        return 1;

    try {
        Database database(dbOption.path(parser));
        database.open();
        ScratchQuery query(database);
        const QList<statistics::DeviceStatistics> devices = statistics::deviceStatistics(query, filter);
        QTextStream out(stdout);
        if (parser.isSet(jsonOption))
            out << QJsonDocument(statistics::statisticsJson(devices)).toJson(QJsonDocument::Indented);
        else
            writeTable(out, statistics::statisticsTable(devices, QDate::currentDate(), statistics::defaultCheckLimitDays));
    } catch (const DatabaseError &e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}

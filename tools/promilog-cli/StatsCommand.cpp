/*
 * Implements stats: opens the database and computes per-device statistics for the filtered tests.
 * With --json it writes them as indented JSON. Otherwise it writes a padded text table and marks
 * checks older than the limit in the stored statistics settings.
 */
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
#include "statistics/StatisticsSettings.h"
#include "statistics/StatisticsTable.h"
#include "workplace/DatabaseWording.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QSettings>
#include <QTextStream>

namespace {

const QString Usage = QStringLiteral("Использование: promilog-cli stats [--db FILE|URI] [--device ID] "
                                     "[--from YYYY-MM-DD --to YYYY-MM-DD] [--json]\n");

// Columns padded to their widest cell, two blanks apart. A check older than
// the limit is marked with "!" after its days, as the window shows it in red,
// and a line under the table says what the mark means.
void writeTable(QTextStream &out, const statistics::StatisticsTable &table, int limitDays)
{
    // The first line is left empty for the header and filled with the titles, each without a value
    // and not overdue.
    QList<QList<statistics::StatisticsCell>> lines{{}};
    for (const QString &title : table.header)
        lines.front().append({title, std::nullopt, false});
    lines += table.rows;
    // Widths and marks are sized by the header's column count and start at zero and false.
    QList<qsizetype> widths(table.header.size(), 0);
    QList<bool> marked(table.header.size(), false);
    for (const auto &line : std::as_const(lines))
        for (qsizetype c = 0; c < line.size(); ++c) {
            // Each column is as wide as its widest cell: a 5-character title over cells "12" and
            // "1234" gives 5.
            widths[c] = std::max(widths[c], line[c].text.size());
            // A column is marked as soon as any of its cells is overdue.
            marked[c] = marked[c] || line[c].overdue;
        }
    for (const auto &line : std::as_const(lines)) {
        // The first column is left-justified; each later column is right-justified after two
        // blanks.
        QString text = line.front().text.leftJustified(widths.front());
        for (qsizetype c = 1; c < line.size(); ++c) {
            text += QStringLiteral("  ") + line[c].text.rightJustified(widths[c]);
            if (marked[c])
                text += line[c].overdue ? QLatin1Char('!') : QLatin1Char(' ');
        }
        // trimmed drops the padding and mark blank that a line would otherwise carry at its ends.
        out << text.trimmed() << '\n';
    }
    // The legend line appears only when some cell was marked.
    if (marked.contains(true))
        out << QStringLiteral("! поверка просрочена: ей больше %1 дн.\n").arg(limitDays);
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
        Database database(dbOption.text(parser));
        database.open();
        ScratchQuery query(database);
        const QList<statistics::DeviceStatistics> devices = statistics::deviceStatistics(query, filter);
        QTextStream out(stdout);
        // The JSON output needs no limit, so the settings are read only for the table.
        if (parser.isSet(jsonOption)) {
            out << QJsonDocument(statistics::statisticsJson(devices)).toJson(QJsonDocument::Indented);
        } else {
            const QSettings stored(QStringLiteral("korvel"), QStringLiteral("Promilog"));
            const int limitDays = StatisticsSettings::load(&stored).checkLimitDays;
            // The age of each check is counted against today's date.
            writeTable(out, statistics::statisticsTable(devices, QDate::currentDate(), limitDays), limitDays);
        }
    } catch (const DatabaseError &e) {
        err << workplace::message(e) << '\n';
        return 1;
    }
    return 0;
}

/*
 * Runs the statistics grouping statements directly through the SQLite C interface and tallies the
 * same figures the program reports, so a benchmark can compare both time and results. plainRows
 * translates each Jet statement, steps its last SQL statement to the end and hands each row to an
 * optional tallying callback. The class-count pass must run first, because its rows supply the
 * last-check instants from which the calibration-checks statement is built.
 */
#include "StatisticsBaseline.h"

#include "database/JetTranslator.h"
#include "statistics/ResultClasses.h"
#include "statistics/StatisticsStatements.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace bench {

namespace {

int plainRows(sqlite3 *db, const QString &jetStatement, const std::function<void(sqlite3_stmt *)> &row = {})
{
    // Translation may yield several statements; only the last one is run here.
    const QByteArray sql = jet::translate(jetStatement).statements.last().toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.constData(), sqlite3_errmsg(db));
        // A statement that fails to prepare prints the SQL and error, then ends the process with
        // status 2.
        std::exit(2);
    }
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // Each column is fetched as text and discarded, so the baseline pays for reading every
        // column, not just those the callback uses.
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            sqlite3_column_text(statement, c);
        if (row)
            row(statement);
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

QString textAt(sqlite3_stmt *row, int column)
{
    // A NULL column yields a null pointer, which gives an empty QString.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, column)));
}

} // namespace

StatisticsFigures plainStatistics(sqlite3 *db, const FilterState &filter, const QString &device)
{
    StatisticsFigures figures;
    QStringList lastChecks;
    QMap<QString, QString> lastCheckOf;
    plainRows(db, statistics::classCountsStatement(filter), [&](sqlite3_stmt *row) {
        figures.total += sqlite3_column_int64(row, 2);
        const QString id = textAt(row, 0);
        // A calibration-check row stores column 4 as that id's last check, overwriting any earlier
        // value. Other rows only register the id with an empty instant, so each id counts once in
        // devices.
        if (sqlite3_column_int(row, 1) == statistics::calibrationCheck)
            lastCheckOf[id] = textAt(row, 4);
        else if (!lastCheckOf.contains(id))
            lastCheckOf.insert(id, QString());
    });
    figures.devices = int(lastCheckOf.size());
    for (const QString &instant : std::as_const(lastCheckOf))
        if (!instant.isEmpty())
            lastChecks.append(instant);
    // This statement runs only for timing, and its rows are not tallied; it is skipped when no id
    // has a last check.
    if (!lastChecks.isEmpty())
        plainRows(db, statistics::calibrationChecksAtStatement(filter, lastChecks));
    QSet<QString> days;
    plainRows(db, statistics::dailyCountsStatement(filter), [&](sqlite3_stmt *row) {
        days.insert(textAt(row, 0));
    });
    // periods counts distinct day texts from column 0.
    figures.periods = int(days.size());
    plainRows(db, statistics::positiveAlcoholStatement(filter),
              [&](sqlite3_stmt *row) { figures.positives += sqlite3_column_int64(row, 1); });
    // checks is the number of rows the series statement returns for device.
    figures.checks = plainRows(db, statistics::calibrationSeriesStatement(filter, device));
    return figures;
}

} // namespace bench

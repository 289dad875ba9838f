/*
 * Turns the stored alcohol texts of positive breath tests into a histogram. The database groups
 * the tests by their exact text, alcoholValue reads each text as a number, and add puts the
 * group's count into a bin 0.1 wide, while texts that read as no number go to unreadable. The bin
 * count and width come from AlcoholHistogram, and binLabel uses the same two to name the bins.
 */
#include "statistics/AlcoholHistogram.h"

#include "database/ScratchQuery.h"
#include "statistics/StatisticsStatements.h"

#include <QLocale>
#include <QSqlRecord>
#include <QVariant>

#include <cmath>

namespace statistics {

std::optional<double> alcoholValue(const QString &storedText)
{
    QString text = storedText.trimmed();
    // Only one leading '>' is removed, and the over-range reading then counts at its stated
    // number.
    if (text.startsWith(QLatin1Char('>')))
        text = text.mid(1).trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // The C locale reads only '.' as the decimal point, whatever the system locale is, which is
    // why the comma was replaced first.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

void AlcoholHistogram::add(double value, qint64 tests)
{
    // Whole hundredths first, so 0.30 lands in 0,3–0,4 and not below it.
    const qint64 hundredths = std::llround(value * 100);
    // The bin is the hundredths divided by the width in hundredths, which is 10: 0.45 gives 45/10,
    // bin 4; 2.37 gives 23, clamped to bin 20, the last.
    const qint64 bin = std::min<qint64>(hundredths / qint64(std::lround(binWidth * 100)), bins - 1);
    counts[bin] += tests;
}

QString AlcoholHistogram::binLabel(int bin)
{
    const auto edge = [](int index) { return QString::number(index * binWidth, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')); };
    if (bin == bins - 1)
        return QStringLiteral("≥") + edge(bin);
    return edge(bin) + QStringLiteral("–") + edge(bin + 1);
}

AlcoholHistogram alcoholHistogram(ScratchQuery &query, const FilterState &filter)
{
    AlcoholHistogram histogram;
    for (const QSqlRecord &group : query.open(positiveAlcoholStatement(filter))) {
        const qint64 tests = group.value(QStringLiteral("Tests")).toLongLong();
        // Each row stands for every positive test with that exact text, so a whole group is added
        // at once by its Tests count.
        if (const std::optional<double> value = alcoholValue(group.value(QStringLiteral("AlcoholContent")).toString()))
            histogram.add(*value, tests);
        else
            histogram.unreadable += tests;
    }
    return histogram;
}

} // namespace statistics

#pragma once

#include "database/ListStatement.h"

#include <QList>
#include <QString>

#include <optional>

class ScratchQuery;

namespace statistics {

// The number in a stored alcohol text, whichever decimal separator it was
// stored with ("0,45", "0.45") and with the ">" of an over-range reading
// (">2,00" reads 2.00). Nothing for texts that are no number ("---").
std::optional<double> alcoholValue(const QString &storedText);

// Positive breath tests by alcohol content, in bins of 0.1 from 0.0; the
// last bin also holds everything from its lower edge up (over-range
// readings).
struct AlcoholHistogram {
    static constexpr int bins = 21;
    static constexpr double binWidth = 0.1;
    QList<qint64> counts = QList<qint64>(bins, 0);
    qint64 unreadable = 0; // positive tests whose text is no number

    void add(double value, qint64 tests);
    // "0,0–0,1", ..., "≥2,0"
    static QString binLabel(int bin);
};

// Throws DatabaseError.
AlcoholHistogram alcoholHistogram(ScratchQuery &query, const FilterState &filter);

} // namespace statistics

#pragma once

#include "report/Expression.h"

#include <QString>
#include <QVariant>
#include <unordered_map>

// The running values of the totals (SUM, COUNT, AVG, MIN, MAX) in a report:
// each gathers the rows of its data band and starts again after the band
// that prints it.
class ReportTotals {
public:
    // Adds one row: value is the total's expression on that row (ignored by
    // COUNT). A value that cannot be added spoils the total with its reason.
    void add(const ExprNode &total, const QVariant &value);
    void spoil(const ExprNode &total, const QString &reason);
    // Throws ExpressionError when the total was spoilt.
    QVariant value(const ExprNode &total) const;
    void reset(const ExprNode &total);

private:
    struct Accumulator {
        double sum = 0;
        qint64 count = 0;
        QVariant least;
        QVariant greatest;
        QString error;
    };
    std::unordered_map<const ExprNode *, Accumulator> totals_;
};

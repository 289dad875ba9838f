/*
 * Keeps one accumulator for each total expression node, keyed by the node's address, so the same
 * node fed on each row gathers its count, sum or extremes until reset removes it. An error, once
 * recorded, sticks: later rows are ignored and reading the value throws it.
 */
#include "report/ReportTotals.h"

#include "report/ExpressionValues.h"

using namespace expressionvalues;

namespace {

bool isEmpty(const QVariant &value)
{
    return !value.isValid() || value.isNull() || (isText(value) && value.toString().trimmed().isEmpty());
}

} // namespace

void ReportTotals::add(const ExprNode &total, const QVariant &value)
{
    // operator[] creates a zeroed accumulator on a total's first row.
    Accumulator &acc = totals_[&total];
    if (!acc.error.isEmpty())
        return;
    // COUNT counts every row, empty or not, because it returns before the emptiness check.
    if (total.total == ExprNode::Total::Count) {
        ++acc.count;
        return;
    }
    // An empty field is no value: it neither adds nor counts for the mean.
    if (isEmpty(value))
        return;
    try {
        if (total.total == ExprNode::Total::Sum || total.total == ExprNode::Total::Avg) {
            acc.sum += toNumber(value);
        } else {
            // MIN and MAX replace the kept value only on a strict comparison, so ties keep the
            // earlier row.
            if (!acc.least.isValid() || compare(value, acc.least) < 0)
                acc.least = value;
            if (!acc.greatest.isValid() || compare(value, acc.greatest) > 0)
                acc.greatest = value;
        }
        // count here is the number of non-empty values and the divisor of AVG; rows 2, empty, 4
        // give sum 6, count 2, mean 3.
        ++acc.count;
    } catch (const ExpressionError &error) {
        acc.error = error.reason();
    }
}

void ReportTotals::spoil(const ExprNode &total, const QString &reason)
{
    Accumulator &acc = totals_[&total];
    if (acc.error.isEmpty())
        acc.error = reason;
}

QVariant ReportTotals::value(const ExprNode &total) const
{
    const auto found = totals_.find(&total);
    // A total never fed reads as count and sum zero and an invalid value for MIN and MAX.
    const Accumulator empty;
    const Accumulator &acc = found == totals_.end() ? empty : found->second;
    if (!acc.error.isEmpty())
        throw ExpressionError(acc.error);
    switch (total.total) {
    case ExprNode::Total::Count: return acc.count;
    case ExprNode::Total::Sum: return acc.sum;
    // With no values AVG gives integer 0 instead of dividing by zero.
    case ExprNode::Total::Avg: return acc.count ? QVariant(acc.sum / double(acc.count)) : QVariant(qint64(0));
    case ExprNode::Total::Min: return acc.least;
    case ExprNode::Total::Max: return acc.greatest;
    }
    return {};
}

void ReportTotals::reset(const ExprNode &total)
{
    totals_.erase(&total);
}

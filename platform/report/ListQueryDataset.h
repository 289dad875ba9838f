#pragma once

#include "report/ReportDataset.h"

#include "database/ListReader.h"
#include "database/TestRow.h"

#include <memory>

class ListQuery;

// The report's view of the list query. It moves the query's own cursor, so
// the fields always show the query's current row, whoever moved it there.
class ListQueryDataset : public ReportDataset {
public:
    enum class RangeBegin { First, Current };
    enum class RangeEnd { Last, Current };

    ListQueryDataset(ListQuery &query, const QString &userName);

    void setRange(RangeBegin begin, RangeEnd end);
    RangeBegin rangeBegin() const { return begin_; }
    RangeEnd rangeEnd() const { return end_; }

    QString userName() const override { return userName_; }
    void first() override;
    void next() override;
    void prior() override;
    bool eof() override;
    QVariant value(const QString &field) const override;

    // A field of a row by its column name in table Tests.
    static QVariant fieldValue(const TestRow &row, const QString &field);

private:
    ListQuery &query_;
    QString userName_;
    RangeBegin begin_ = RangeBegin::First;
    RangeEnd end_ = RangeEnd::Last;
    int position_ = 0; // 1-based within the query
    int firstRecord_ = 0;
    int lastRecord_ = -1;
    mutable int cachedRecNo_ = 0;
    mutable qint64 cachedBookmark_ = 0;
    mutable TestRow cachedRow_;
    // Rows read in list order while the engine walks the range.
    mutable std::unique_ptr<ListReader> reader_;
};

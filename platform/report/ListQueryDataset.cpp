/*
 * Adapts the list query to the report's dataset interface by moving the query's own record number
 * through a range chosen by setRange. first fixes the range, either the whole query or from or to
 * the current row, and opens a ListReader for the walk. next and prior step position_ and move the
 * query only while it is inside the range, and eof drops the reader once the walk leaves it. value
 * reads the query's current row, cached by record number and bookmark, and maps the field name to
 * a TestRow member.
 */
#include "report/ListQueryDataset.h"

#include "database/ListQuery.h"

ListQueryDataset::ListQueryDataset(ListQuery &query, const QString &userName)
    : query_(query), userName_(userName)
{
}

void ListQueryDataset::setRange(RangeBegin begin, RangeEnd end)
{
    begin_ = begin;
    end_ = end;
}

void ListQueryDataset::first()
{
    const int count = query_.isOpen() ? query_.recordCount() : 0;
    const int current = count > 0 ? query_.recNo() : -1;
    // Current at an end uses the query's own row. Current/Last over 10 rows at row 4 gives rows 4
    // to 10; an empty query gives nothing.
    firstRecord_ = begin_ == RangeBegin::First ? 1 : current;
    lastRecord_ = end_ == RangeEnd::Last ? count : current;
    position_ = firstRecord_;
    // A fresh reader for each walk; eof drops it again.
    reader_ = std::make_unique<ListReader>(query_);
    if (position_ >= 1 && position_ <= count)
        query_.setRecNo(position_);
}

void ListQueryDataset::next()
{
    ++position_;
    // Past the last row only position_ moves, and the query stays on the last row, which eof then
    // reports as the end.
    if (position_ >= 1 && position_ <= lastRecord_)
        query_.setRecNo(position_);
}

void ListQueryDataset::prior()
{
    --position_;
    if (position_ >= firstRecord_ && position_ >= 1)
        query_.setRecNo(position_);
}

bool ListQueryDataset::eof()
{
    // Once the end is reached the reader is released, so later value calls read rows straight from
    // the query.
    const bool atEnd = position_ < 1 || position_ > lastRecord_;
    if (atEnd)
        reader_.reset();
    return atEnd;
}

QVariant ListQueryDataset::value(const QString &field) const
{
    // A closed query counts as having no current row.
    const int recNo = query_.isOpen() ? query_.recNo() : -1;
    if (recNo < 1) {
        // A known field of no row prints empty, an unknown one stays unknown.
        return fieldValue(TestRow(), field).isValid() ? QVariant(QString()) : QVariant();
    }
    // Every field of a band reads the same row; fetch it once.
    const qint64 bookmark = query_.bookmark(recNo - 1);
    // The bookmark is compared too, so a different row now at the same record number is read
    // again.
    if (recNo != cachedRecNo_ || bookmark != cachedBookmark_) {
        // During a walk rows come from the reader, otherwise from the query; both take a 0-based
        // index.
        cachedRow_ = reader_ ? reader_->row(recNo - 1) : query_.row(recNo - 1);
        cachedRecNo_ = recNo;
        cachedBookmark_ = bookmark;
    }
    return fieldValue(cachedRow_, field);
}

QVariant ListQueryDataset::fieldValue(const TestRow &row, const QString &field)
{
    // Names match ignoring case. DateTime is converted to a QDateTime, and any other name gives an
    // invalid QVariant.
    const auto is = [&field](const char *name) {
        return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("DeviceID"))
        return row.deviceId;
    if (is("SerialNo"))
        return row.serialNo;
    if (is("DateTime"))
        return row.dateTime.toDateTime();
    if (is("AlcoholContent"))
        return row.alcoholContent;
    if (is("ResultCode"))
        return row.resultCode;
    if (is("TestMode"))
        return row.testMode;
    if (is("Counter"))
        return row.counter;
    return {};
}

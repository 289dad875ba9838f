/*
 * Describes table Tests once, as constant arrays of columns and indexes, and hands out read-only
 * spans over them plus helpers that turn a span into names. A compile-time check ties each array
 * position to its Column value, so described() indexes directly and carriedColumns() can drop the
 * first entry knowing it is Counter.
 */
#include "database/TestsTable.h"

#include <iterator>

namespace teststable {

namespace {

constexpr ColumnDescription allColumns[] = {
    {Counter, QLatin1StringView("Counter"), ColumnKind::Key},
    {DeviceID, QLatin1StringView("DeviceID"), ColumnKind::CaselessText},
    {SerialNo, QLatin1StringView("SerialNo"), ColumnKind::Integer},
    {DateTime, QLatin1StringView("DateTime"), ColumnKind::DateTime},
    {AlcoholContent, QLatin1StringView("AlcoholContent"), ColumnKind::Text},
    {ResultCode, QLatin1StringView("ResultCode"), ColumnKind::Integer},
    {TestMode, QLatin1StringView("TestMode"), ColumnKind::Text},
};

// Fails on the first entry whose column differs from its position; listing TestMode before
// ResultCode would give allColumns[5].column == 6 and stop the build.
constexpr bool inTableOrder()
{
    for (int i = 0; i < int(std::size(allColumns)); ++i)
        if (allColumns[i].column != i)
            return false;
    return true;
}
static_assert(inTableOrder(), "described(column) indexes allColumns by the column's position");

constexpr Column deviceSerial[] = {DeviceID, SerialNo};
// SerialNo rides along so that the list sorted by date reads the index
// alone instead of looking up every row for its SerialNo<>0 test.
constexpr Column dateSerial[] = {DateTime, SerialNo};

constexpr IndexSpec allIndexes[] = {
    {QLatin1StringView("TestsDeviceSerial"), deviceSerial},
    {QLatin1StringView("TestsDateTime"), dateSerial},
};

} // namespace

const ColumnDescription &described(Column column)
{
    return allColumns[column];
}

std::span<const ColumnDescription> columns()
{
    return allColumns;
}

std::span<const ColumnDescription> carriedColumns()
{
    // Counter is entry 0, as the static_assert guarantees, so dropping one entry leaves the six
    // data columns.
    return columns().subspan(1);
}

std::span<const IndexSpec> indexes()
{
    return allIndexes;
}

QStringList names(std::span<const ColumnDescription> columns)
{
    QStringList list;
    for (const ColumnDescription &column : columns)
        list.append(column.name);
    return list;
}

// With an empty qualifier the names appear bare; an empty span gives an empty string.
QString nameList(std::span<const ColumnDescription> columns, const QString &qualifier)
{
    QStringList list;
    for (const ColumnDescription &column : columns)
        list.append(qualifier + column.name);
    return list.join(QLatin1StringView(", "));
}

} // namespace teststable

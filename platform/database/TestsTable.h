#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <span>

// Table Tests told once: its columns in table order, what each holds, and
// its indexes. The schema, the statements that read and append rows and the
// tables that carry rows between workplaces are all produced from this, in
// whichever SQL dialect renders them (see SqlDialect).
namespace teststable {

enum class ColumnKind {
    Key,          // the row's number, given by the database
    CaselessText, // text compared without regard to letter case
    Text,
    Integer,
    DateTime,     // a test's wall-clock moment
};

// The columns in table order; a row read with all columns holds each at
// its position here.
enum Column { Counter, DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode };

struct ColumnDescription {
    Column column;
    QLatin1StringView name;
    ColumnKind kind;
};

struct IndexSpec {
    QLatin1StringView name;
    std::span<const Column> columns;
};

inline constexpr QLatin1StringView tableName{"Tests"};

const ColumnDescription &described(Column column);
// Every column, Counter first.
std::span<const ColumnDescription> columns();
// The columns a test carries from one table into another: all but Counter,
// which belongs to the database the row lives in.
std::span<const ColumnDescription> carriedColumns();
std::span<const IndexSpec> indexes();

QStringList names(std::span<const ColumnDescription> columns);
// "DeviceID, SerialNo, ...", each name after `qualifier` when one is given
// ("ExportTable." gives "ExportTable.DeviceID, ...").
QString nameList(std::span<const ColumnDescription> columns, const QString &qualifier = {});

} // namespace teststable

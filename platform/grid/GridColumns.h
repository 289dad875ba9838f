#pragma once

#include "database/TestRow.h"
#include "database/TestRowColumns.h"

#include <QFont>
#include <QString>

// The five columns of the test list, in their design order.
namespace gridcolumns {

enum Column { DeviceID, SerialNo, DateTime, AlcoholContent, TestMode, Count };

struct Definition {
    const char *field;  // column of table Tests, also the sort key
    const char *title;
    int width;          // design width in pixels
    // The widest text a cell can hold where values have a fixed shape or come
    // from a fixed set (an instrument number has at most five digits); empty
    // for free text, which the title and the design width size instead.
    const char *widestValue;
};

const Definition &definition(int column);
QString field(int column);
QString title(int column);

// What a cell shows; the date-time as dd.mm.yyyy hh:nn:ss.
QString cellText(const TestRow &row, int column);
// The list's field a column shows.
testcolumns::ShownField shownField(int column);

// The design font in bold.
QFont gridFont();

} // namespace gridcolumns

/*
 * Keeps a fixed table of the five grid columns' field names, titles, design widths and widest
 * texts, indexed by Column, and maps each grid column onto the list's shown field of the same
 * number.
 */
#include "grid/GridColumns.h"

#include "grid/DesignFont.h"

namespace gridcolumns {
namespace {

const Definition definitions[Count] = {
    {"DeviceID", "Зав. №", 75, "99999-A391"},
    {"SerialNo", "№ теста", 67, ""},
    {"DateTime", "Дата/Время", 85, "88.88.8888 88:88:88"},
    {"AlcoholContent", "Результат", 73, "8.888"},
    {"TestMode", "Режим", 98, "Попыток выдоха: [8]"},
};

} // namespace

const Definition &definition(int column)
{
    // No range check here: column must lie in 0 .. Count - 1, unlike cellText, which gives empty
    // text outside it.
    return definitions[column];
}

QString field(int column)
{
    return QString::fromLatin1(definitions[column].field);
}

QString title(int column)
{
    return QString::fromUtf8(definitions[column].title);
}

QString cellText(const TestRow &row, int column)
{
    if (column < 0 || column >= Count)
        return {};
    return testcolumns::shownText(row, shownField(column));
}

testcolumns::ShownField shownField(int column)
{
    // Grid column n is shown field n, so column 2, DateTime, reads ShownField 2.
    static_assert(Count == testcolumns::shownFieldCount && int(testcolumns::ShownField::TestMode) == TestMode,
                  "the grid shows the list's fields in the list's order");
    return testcolumns::ShownField(column);
}

QFont gridFont()
{
    QFont font = designFont();
    font.setBold(true);
    return font;
}

} // namespace gridcolumns

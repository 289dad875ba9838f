#include "grid/GridColumns.h"

#include "grid/DesignFont.h"

namespace gridcolumns {
namespace {

const Definition definitions[Count] = {
    {"DeviceID", "Зав. №", 75, ""},
    {"SerialNo", "№ теста", 67, ""},
    {"DateTime", "Дата/Время", 85, "88.88.8888 88:88:88"},
    {"AlcoholContent", "Результат", 73, "8.888"},
    {"TestMode", "Режим", 98, "Попыток выдоха: [8]"},
};

} // namespace

const Definition &definition(int column)
{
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
    switch (column) {
    case DeviceID: return row.deviceId;
    case SerialNo: return QString::number(row.serialNo);
    case DateTime:
        return row.dateTime.isValid() ? row.dateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
    case AlcoholContent: return row.alcoholContent;
    case TestMode: return row.testMode;
    default: return {};
    }
}

QFont gridFont()
{
    QFont font = designFont();
    font.setBold(true);
    return font;
}

} // namespace gridcolumns

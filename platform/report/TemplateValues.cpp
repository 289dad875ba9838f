/*
 * Turns attribute text from a template into typed values: numbers, booleans, colours, frame side
 * masks, font family lists and point sizes. Each parser trims its input and returns an empty
 * optional when the text is not in a form it knows, leaving the caller to pick a default or report
 * the attribute. The functions share no state and can be called in any order.
 */
#include "report/TemplateValues.h"

#include <QString>
#include <cmath>

namespace templatevalues {

std::optional<double> number(QStringView text)
{
    // Accepting ',' as well as '.' makes "1,5" read as 1.5; text holding both, like "1,234.5",
    // becomes "1.234.5" and is rejected.
    QString normalised = text.trimmed().toString();
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normalised.toDouble(&ok);
    // Infinity and NaN are rejected along with unparsable text, so callers only ever receive
    // finite numbers.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> boolean(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    // Only the words True and False, in any letter case, are accepted; "1", "yes" or an empty
    // string give an empty optional.
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

namespace {

std::optional<QColor> namedColour(QStringView name)
{
    static const struct {
        const char *name;
        QRgb rgb;
    } colours[] = {
        {"clBlack", 0x000000}, {"clMaroon", 0x800000}, {"clGreen", 0x008000}, {"clOlive", 0x808000},
        {"clNavy", 0x000080},  {"clPurple", 0x800080}, {"clTeal", 0x008080},  {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0}, {"clRed", 0xFF0000},   {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
        {"clBlue", 0x0000FF},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF}, {"clWhite", 0xFFFFFF},
    };
    for (const auto &entry : colours)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return QColor(entry.rgb);
    // clNone gives an invalid QColor, the same result as the numeric none value in colour().
    if (name.compare(QLatin1String("clNone"), Qt::CaseInsensitive) == 0)
        return QColor();
    return std::nullopt;
}

} // namespace

std::optional<QColor> colour(QStringView text, const QColor &systemColour)
{
    const QStringView trimmed = text.trimmed();
    // Any text starting with "cl" is looked up by name only; an unknown name such as "clFoo" gives
    // an empty optional and is never tried as a number.
    if (trimmed.startsWith(QLatin1String("cl")))
        return namedColour(trimmed);
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (value == 0x1FFFFFFF)
        return QColor();
    if (value < 0)
        return systemColour;
    // The low byte is red, then green, then blue: 255 gives pure red and 65280 pure green; bits
    // above the third byte are dropped.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

std::optional<int> frameSides(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    // Only the four side bits are kept, so 17 reads as 1.
    if (ok)
        return value & 15;
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']')))
        return std::nullopt;
    int sides = 0;
    // Names other than the four side names are passed over, and "[]" yields 0, no sides.
    for (QStringView part : trimmed.mid(1, trimmed.size() - 2).split(QLatin1Char(','))) {
        part = part.trimmed();
        if (part == QLatin1String("ftLeft"))
            sides |= FrameStyle::Left;
        else if (part == QLatin1String("ftRight"))
            sides |= FrameStyle::Right;
        else if (part == QLatin1String("ftTop"))
            sides |= FrameStyle::Top;
        else if (part == QLatin1String("ftBottom"))
            sides |= FrameStyle::Bottom;
    }
    return sides;
}

QStringList fontFamilies(const QString &designerName)
{
    static const struct {
        const char *designer;
        const char *compatible;
    } faces[] = {{"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
    // The match ignores case, but the designer's name comes back first and spelled as written; any
    // other name gets no second face.
    for (const auto &face : faces)
        if (designerName.compare(QLatin1String(face.designer), Qt::CaseInsensitive) == 0)
            return {designerName, QLatin1String(face.compatible)};
    return {designerName};
}

// Negative and positive heights give the same size: -16 gives 16 * 72 / 96 = 12 points, and -15
// gives 11.25, rounded to 11.
double pointsFromHeight(double height)
{
    // The designer keeps whole points: its size is the height rounded.
    return std::round(std::abs(height) * 72.0 / 96.0);
}

} // namespace templatevalues

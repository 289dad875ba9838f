#include "report/ReportLimits.h"

namespace reportlimits {

Range rangeOf(QLatin1String attribute)
{
    static const struct {
        const char *attribute;
        Range range;
    } ranges[] = {
        // Rows of a band without data: a few pages of blank lines at most.
        {"RowCount", {0, 10000}},
        {"Font.Style", {0, 15}},
        {"Font.Height", {-2000, 2000}},
        {"Font.Size", {0, 1500}},
        {"Frame.Width", {0, 1000}},
        {"PaperSize", {0, 1000}},
    };
    for (const auto &entry : ranges)
        if (attribute == QLatin1String(entry.attribute))
            return entry.range;
    return {-1.0e6, 1.0e6};
}

} // namespace reportlimits

/*
 * Maps stored result codes to positions in resultClasses by linear search, and uses the last entry
 * for any unknown code.
 */
#include "statistics/ResultClasses.h"

namespace statistics {

int classIndex(int storedCode)
{
    for (size_t i = 0; i < resultClasses.size(); ++i) {
        if (resultClasses[i].code == storedCode)
            return int(i);
    }
    return int(resultClasses.size()) - 1;
}

QString className(int index)
{
    // The index must be a position in resultClasses, such as classIndex returns.
    return QString::fromUtf8(resultClasses[size_t(index)].name);
}

} // namespace statistics

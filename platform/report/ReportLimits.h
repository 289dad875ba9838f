#pragma once

#include <QLatin1String>

#include <cstddef>

// Templates come from strangers as often as from the designer. Every number
// a template gives has a range no real template leaves, and one report has a
// size no printer would take, so a hostile template ends in an error instead
// of a preview that never opens or numbers that do not fit their type.
namespace reportlimits {

struct Range {
    double lowest;
    double highest;
};

// The range of an attribute's value: band rows, font sizes and styles have
// their own; every other number is a length or a count far below a million.
Range rangeOf(QLatin1String attribute);

inline constexpr int MaxPages = 100000;
inline constexpr std::size_t MaxPlacedObjects = 10000000;

} // namespace reportlimits

// Colours for the packing tests: many distinct colour numbers, and a mix of them over a series
// in which new colours keep coming.
#pragma once

#include "Colour.h"

#include <algorithm>
#include <cstdint>

inline TColor colourNumber(int i) { return static_cast<TColor>(i) * 0x010203u & 0xFFFFFFu; }

// The colour of point i of a series of `colours` colours: new colours keep coming over the
// first half of the points, so that chunks are widened while they fill and later chunks start
// wider than earlier ones.
inline int colourOf(int i, int colours, int points)
{
    const int known =
        std::min(colours, 1 + static_cast<int>(std::int64_t(i) * 2 * colours / points));
    if (i % 2 == 0)
        return known - 1;
    const auto mixed = static_cast<std::uint32_t>(i) * 2654435761u;
    return static_cast<int>((mixed >> 7) % static_cast<std::uint32_t>(known));
}

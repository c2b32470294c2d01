#include "WindowOperations.h"

#include "PointClasses.h"

#include <algorithm>
#include <cstdint>

void WindowOperations::addClassifiedPoints(const float *coordinates,
                                           const std::uint64_t *insideBits, int, int count,
                                           int &added)
{
    // A stretch at a time, its colours on the stack.
    constexpr int stretch = 128;
    TColor colours[stretch];
    while (added < count) {
        const int first = added;
        const int length = std::min(count - first, stretch);
        // Without a branch: where the points fall is as good as random, and a mispredicted
        // branch a point costs more than the rest of this loop.
        for (int i = 0; i < length; ++i) {
            const TColor mask = 0u - static_cast<TColor>(insideBit(insideBits, first + i));
            colours[i] = (insideColour & mask) | (outsideColour & ~mask);
        }
        int taken = 0;
        try {
            addPoints(coordinates + 2 * first, colours, length, taken);
        } catch (...) {
            added = first + taken;
            throw;
        }
        added = first + taken;
    }
}

// The two classes of a run's points, inside (or on) the unit circle and outside it: the test,
// their colours, how a block's points carry their class (a bit each) and how many points a
// block holds. Both the run and the window operations it reaches use these; neither is needed
// to read them.
#pragma once

#include "Colour.h"

#include <cstdint>

// Colours of the points inside (or on) the circle and outside it.
inline constexpr TColor insideColour = clRed;
inline constexpr TColor outsideColour = clBlue;

// Inside or on the circle. Exact: x and y are singles, so the sum of squares is exact in double.
inline bool isInsideUnitCircle(float x, float y)
{
    return static_cast<double>(x) * x + static_cast<double>(y) * y <= 1.0;
}

// What a run without a window counted.
struct InsideCount {
    std::int32_t points = 0; // the points drawn: all of them, or fewer when stopped
    std::int32_t inside = 0;
};

// How many points pass between two event passes and progress updates.
inline constexpr std::int32_t pointsPerEventPass = 100;

// Whether point i is inside, of words of one bit a point (point i's bit i % 64 of word i / 64),
// as the run hands a block over: 1 or 0.
inline std::uint64_t insideBit(const std::uint64_t *insideBits, int i)
{
    return insideBits[i >> 6] >> (i & 63) & 1;
}

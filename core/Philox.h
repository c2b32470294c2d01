// Philox4x32-10, the counter-based generator of Random123, and the coordinate a word of it
// gives: what PhiloxStream builds its runs from.
#pragma once

#include <array>
#include <cstdint>

namespace philox {

using Counter = std::array<std::uint32_t, 4>;
using Key = std::array<std::uint32_t, 2>;

// Philox4x32 with 10 rounds, one counter: Random123's function, unchanged.
Counter block(const Counter &counter, const Key &key);

// A word's coordinate: (2 floor(u / 2^8) + 1) 2^-24 - 1, computed as the odd whole number
// 2 floor(u / 2^8) + 1 - 2^24 (at most 2^24 - 1 in size, so exact as a single) times 2^-24.
inline float coordinate(std::uint32_t u)
{
    const std::int32_t odd = static_cast<std::int32_t>((u >> 8) * 2 + 1) - (1 << 24);
    return static_cast<float>(odd) * 0x1p-24f;
}

// The counters a run of n points uses: one for every two points.
inline std::int64_t countersFor(std::int64_t points) { return (points + 1) / 2; }

} // namespace philox

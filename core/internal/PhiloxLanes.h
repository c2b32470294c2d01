// Philox4x32-10 on a row of consecutive counters at once, the words of each round in arrays of
// their own so that the compiler makes one vector instruction of a step for every counter: the
// rounds, constants and key schedule of Random123's philox4x32, checked against it and against
// its known answers by the tests. Internal to core: PhiloxStream.cpp and PhiloxForms.cpp use it.
#pragma once

#include "Philox.h"
#include "PointClasses.h"

#include <Random123/philox.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace philox {

// Counters in a row: 32 points.
inline constexpr int laneCount = 16;

// The four words of laneCount counters: w[i][lane].
struct Words {
    std::uint32_t w[4][laneCount];
};

// The words of the counters (j0 + lane, run mod 2^32, run / 2^32, 0), lane = 0 ... laneCount - 1.
[[gnu::always_inline]] inline void lanes(const Key &key, std::uint64_t run, std::uint32_t j0,
                                         Words &out)
{
    std::uint32_t x0[laneCount], x1[laneCount], x2[laneCount], x3[laneCount];
    for (int l = 0; l < laneCount; ++l) {
        x0[l] = j0 + static_cast<std::uint32_t>(l);
        x1[l] = static_cast<std::uint32_t>(run);
        x2[l] = static_cast<std::uint32_t>(run >> 32);
        x3[l] = 0;
    }
    std::uint32_t k0 = key[0];
    std::uint32_t k1 = key[1];
    for (int round = 0; round < 10; ++round) {
        if (round > 0) {
            k0 += PHILOX_W32_0;
            k1 += PHILOX_W32_1;
        }
        for (int l = 0; l < laneCount; ++l) {
            const std::uint64_t p0 = static_cast<std::uint64_t>(PHILOX_M4x32_0) * x0[l];
            const std::uint64_t p1 = static_cast<std::uint64_t>(PHILOX_M4x32_1) * x2[l];
            const auto y0 = static_cast<std::uint32_t>(p1 >> 32) ^ x1[l] ^ k0;
            const auto y2 = static_cast<std::uint32_t>(p0 >> 32) ^ x3[l] ^ k1;
            x1[l] = static_cast<std::uint32_t>(p1);
            x3[l] = static_cast<std::uint32_t>(p0);
            x0[l] = y0;
            x2[l] = y2;
        }
    }
    for (int l = 0; l < laneCount; ++l) {
        out.w[0][l] = x0[l];
        out.w[1][l] = x1[l];
        out.w[2][l] = x2[l];
        out.w[3][l] = x3[l];
    }
}

// How many of a row's first `points` points (2 * laneCount for a whole row) are inside.
[[gnu::always_inline]] inline std::int32_t insideOfRow(const Words &words, int points)
{
    std::int32_t inside = 0;
    for (int l = 0; l < laneCount; ++l) {
        const bool first = isInsideUnitCircle(coordinate(words.w[0][l]), coordinate(words.w[1][l]));
        const bool second =
            isInsideUnitCircle(coordinate(words.w[2][l]), coordinate(words.w[3][l]));
        inside += (first && 2 * l < points) + (second && 2 * l + 1 < points);
    }
    return inside;
}

// Rows between two looks at the stop flag: 4096 points.
inline constexpr std::int64_t rowsPerLook = 128;

// The inside count of whole rows first ... end - 1 of a run, in the portable form.
[[gnu::always_inline]] inline std::int32_t insideOfRows(const Key &key, std::uint64_t run,
                                                        std::int64_t first, std::int64_t end)
{
    std::int32_t inside = 0;
    Words words;
    for (std::int64_t row = first; row < end; ++row) {
        lanes(key, run, static_cast<std::uint32_t>(row * laneCount), words);
        inside += insideOfRow(words, 2 * laneCount);
    }
    return inside;
}

// The count of PhiloxStream::countInside, n at least 1: its whole rows counted by
// `rows(key, run, first, end)` (insideOfRows or a form of it), the words of a last row that is
// not whole made by `rowWords(key, run, row, words)` (lanes or a form of it) and its points
// counted here.
template <class Rows, class RowWords>
[[gnu::always_inline]] inline InsideCount
countInsideLoop(const Key &key, std::uint64_t run, std::int32_t n, const std::atomic<bool> *stop,
                Rows rows, RowWords rowWords)
{
    constexpr int rowPoints = 2 * laneCount;
    const std::int64_t wholeRows = n / rowPoints;
    InsideCount count;
    std::int64_t row = 0;
    while (row < wholeRows) {
        const std::int64_t end = std::min(wholeRows, row + rowsPerLook);
        count.inside += rows(key, run, row, end);
        row = end;
        count.points = static_cast<std::int32_t>(row * rowPoints);
        if (row < wholeRows && stop != nullptr && stop->load(std::memory_order_relaxed))
            return count;
    }
    const int rest = static_cast<int>(n - wholeRows * rowPoints);
    if (rest > 0) {
        Words words;
        rowWords(key, run, static_cast<std::uint32_t>(wholeRows * laneCount), words);
        count.inside += insideOfRow(words, rest);
    }
    count.points = n;
    return count;
}

// The forms of the count: portable, always built, and where the compiler and the processor
// have them, with AVX2's or AVX-512's instructions, chosen once at start-up. All give the same
// bits: the rounds are integer steps, and a point's test is exact in each (see PhiloxForms.cpp).
enum class Form { portable, avx2, avx512 };
// The forms this build and processor can run.
bool hasForm(Form form);
// The form countInside takes: the widest this processor runs.
Form fastestForm();
InsideCount countInside(Form form, const Key &key, std::uint64_t run, std::int32_t n,
                        const std::atomic<bool> *stop);
// The words of the row from counter j0 on (a multiple of laneCount), in `form`.
void rowWords(Form form, const Key &key, std::uint64_t run, std::uint32_t j0, Words &words);
inline InsideCount countInside(const Key &key, std::uint64_t run, std::int32_t n,
                               const std::atomic<bool> *stop)
{
    return countInside(fastestForm(), key, run, n, stop);
}

} // namespace philox

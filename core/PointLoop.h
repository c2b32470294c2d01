// The estimation run's point loop, written once for every caller: the window's run, a run on a
// generator of one's own and a count without a window. Points come in blocks that end where an
// event pass is due (after the points 0, 100, 200, ...); the sink decides what a point and a pass
// do. Internal to core: EstimationRun.cpp instantiates it.
#pragma once

#include "EstimationRun.h"
#include "FloatRounding.h"
#include "UniformGenerator.h"

#include <algorithm>
#include <cstdint>

namespace point_loop {

// The points between two event passes: the first block is point 0 alone.
inline constexpr int blockCapacity = pointsPerEventPass;

struct Block {
    float x[blockCapacity];
    float y[blockCapacity];
    int count = 0;
};

// A point from two draws, as the run has always made it.
inline float coordinate(float uniform) { return roundToSingle(2.0 * uniform - 1.0); }

// Draws `count` points into `block` (when it is given) and returns how many fell inside.
inline std::int32_t drawBlock(ShuffleTable &table, std::int32_t &seed, int count, Block *block)
{
    std::int32_t inside = 0;
    for (int i = 0; i < count; ++i) {
        const float x = coordinate(uniform_generator::draw(table, seed));
        const float y = coordinate(uniform_generator::draw(table, seed));
        inside += isInsideUnitCircle(x, y);
        if (block != nullptr) {
            block->x[i] = x;
            block->y[i] = y;
        }
    }
    if (block != nullptr)
        block->count = count;
    return inside;
}

// Runs n points from the state (table, seed) and returns the inside count. A sink has
//   static constexpr bool takesPoints;  // whether it sees each point
//   void add(float x, float y, bool inside);  // (if it does) may throw
//   bool pass(std::int32_t index);  // the event pass after point `index`; false stops the run
// `seed` is written back before every pass, as the table always is, so that whatever the pass
// starts sees the state as it stands; the table is read afresh after it. When add() throws, the
// state is left as if the points had been drawn one by one up to the one refused.
template <class Sink>
std::int32_t run(ShuffleTable &table, std::int32_t &seed, std::int32_t n, Sink &sink,
                 std::int32_t *pointsDone = nullptr)
{
    std::int32_t inside = 0;
    std::int32_t first = 0;
    Block block;
    while (first < n) {
        const int count = first == 0 ? 1 : static_cast<int>(std::min(n - first, blockCapacity));
        if constexpr (Sink::takesPoints) {
            const ShuffleTable tableBefore = table;
            const std::int32_t seedBefore = seed;
            inside += drawBlock(table, seed, count, &block);
            for (int i = 0; i < count; ++i) {
                const float x = block.x[i];
                const float y = block.y[i];
                try {
                    sink.add(x, y, isInsideUnitCircle(x, y));
                } catch (...) {
                    table = tableBefore;
                    seed = seedBefore;
                    drawBlock(table, seed, i + 1, nullptr);
                    throw;
                }
            }
        } else {
            inside += drawBlock(table, seed, count, nullptr);
        }
        const std::int32_t last = first + count - 1;
        first += count;
        if (last % pointsPerEventPass == 0 && !sink.pass(last))
            break;
    }
    if (pointsDone != nullptr)
        *pointsDone = first;
    return inside;
}

} // namespace point_loop

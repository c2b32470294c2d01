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

// A block's draws, its points' coordinates and their squares (x and y in turn) and whether
// each point is inside. The values' loop always runs over the whole block, so that the
// compiler makes it a vector loop even where it vectorises only loops of a known length; what
// lies past a short block is left unused.
struct Block {
    std::int32_t entries[2 * blockCapacity]{};
    float coordinates[2 * blockCapacity]{};
    double squares[2 * blockCapacity]{};
    bool inside[blockCapacity]{};
};

// A point's coordinate from a draw, as the run has always made it.
inline float coordinate(float uniform) { return roundToSingle(2.0 * uniform - 1.0); }

// The coordinates and squares of a whole block from its entries. Two forms of one loop: the
// portable one, always built, and where the compiler and the processor have them, one with
// AVX2's wider vectors, chosen once at start-up. Both give the same bits.
void makeValues(Block &block);
void makeValuesPortable(Block &block);
// Whether this build and processor run the AVX2 form (and makeValuesAvx2 may be called).
bool hasAvx2Values();
void makeValuesAvx2(Block &block);

// One block's values, inlined into each form above.
[[gnu::always_inline]] inline void valuesOf(Block &block)
{
    for (int i = 0; i < 2 * blockCapacity; ++i) {
        const float c = coordinate(uniform_generator::valueOf(block.entries[i]));
        block.coordinates[i] = c;
        block.squares[i] = static_cast<double>(c) * c;
    }
}

// Draws `count` points into `block` and returns how many fell inside. The values are made in
// a pass of their own after the draws, one independent of the next.
inline std::int32_t drawBlock(ShuffleTable &table, std::int32_t &seed, int count, Block &block)
{
    static_assert(2 * blockCapacity <= uniform_generator::maxBlockDraws);
    uniform_generator::drawEntries(table, seed, 2 * count, block.entries);
    makeValues(block);
    // isInsideUnitCircle from the squares made above: each exact in double, and so their sum.
    // (Widening the singles here, in a loop that is not a vector loop, would tie every point's
    // arithmetic to the last one's through the register it is widened into.)
    std::int32_t inside = 0;
    for (int i = 0; i < count; ++i) {
        const bool isInside = block.squares[2 * i] + block.squares[2 * i + 1] <= 1.0;
        block.inside[i] = isInside;
        inside += isInside;
    }
    return inside;
}

// Runs n points from the state (table, seed) and returns the inside count. A sink has
//   static constexpr bool takesPoints;  // whether it sees the points
//   void add(const Block &block, int count, int &added);  // (if it does) may throw, with
//                                                         // `added` the points it took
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
            inside += drawBlock(table, seed, count, block);
            int added = 0;
            try {
                sink.add(block, count, added);
            } catch (...) {
                table = tableBefore;
                seed = seedBefore;
                drawBlock(table, seed, std::min(added + 1, count), block);
                throw;
            }
        } else {
            inside += drawBlock(table, seed, count, block);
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

// The estimation run's point loop, written once for every caller: the window's run, a run on a
// generator of one's own and a count without a window. Points come in blocks that end where an
// event pass is due (after the points 0, 100, 200, ...); the sink decides what a point and a pass
// do. Internal to core: EstimationRun.cpp instantiates it.
#pragma once

#include "PhiloxStream.h"
#include "PointClasses.h"
#include "UniformGenerator.h"
#include "internal/FloatRounding.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace point_loop {

// The points between two event passes: the first block is point 0 alone.
inline constexpr int blockCapacity = pointsPerEventPass;

// Words of one bit a point, as insideBit reads them.
inline constexpr int blockWords = (blockCapacity + 63) / 64;

// A block's points: their coordinates (x and y in turn) and whether each is inside. The
// coordinates go to the block's own room, or straight to where a sink will keep them. Whether
// a point is inside is a bit, set where it is: a word is written once for 64 points, where a
// flag a point took a store of its own and a byte-wise reading after.
struct Block {
    Block() = default;
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    bool isInside(int i) const { return insideBit(insideBits, i) != 0; }

    float *coordinates = ownCoordinates;
    // Of the block's points only: a drawn block's words hold no bit past its count.
    std::uint64_t insideBits[blockWords]{};
    float ownCoordinates[2 * blockCapacity]{};
};

// Gathers a block's bits point by point, in order from point 0, and writes each word once.
class InsideBits {
public:
    explicit InsideBits(Block &block) : words_(block.insideBits) {}
    [[gnu::always_inline]] void add(int i, bool isInside)
    {
        bits_ |= std::uint64_t(isInside) << (i & 63);
        if ((i & 63) == 63) {
            words_[i >> 6] = bits_;
            bits_ = 0;
        }
    }
    // After the last point, `count` in all: writes the last word if it is not full, and returns
    // how many are inside.
    std::int32_t finish(int count)
    {
        if (count % 64 != 0)
            words_[count >> 6] = bits_;
        std::int32_t inside = 0;
        for (int w = 0; w <= (count - 1) >> 6; ++w)
            inside += std::popcount(words_[w]);
        return inside;
    }

private:
    std::uint64_t *words_;
    std::uint64_t bits_ = 0;
};

// A point's coordinate from a draw: 2u - 1 rounded to a single. In single precision 2u is exact
// and the difference is rounded once, as it is in double, where it is exact for every u (all
// are at least 2^-31). (The double form also trips GCC 12's straight-line vectoriser, which
// drops the rounding of u to a single between the product and the difference.)
inline float coordinate(float uniform) { return roundToSingle(uniform + uniform - 1.0f); }

// Puts point i of a block from its two draws' values and returns whether it is inside.
[[gnu::always_inline]] inline bool putPoint(Block &block, int i, float u, float v)
{
    const float x = coordinate(u);
    const float y = coordinate(v);
    block.coordinates[2 * i] = x;
    block.coordinates[2 * i + 1] = y;
    return isInsideUnitCircle(x, y);
}

// How many points a point's values trail its draws by. The values are made from entries the chain
// handed out a few draws before, which are ready, instead of from the entry just loaded: made
// from that one, they wait on the chain and fill the processor's queues, and the block took half
// as long again.
inline constexpr int valuesLag = 4;

// A block of `count` points from a running state: the table's chain, and in its shadow the
// states ahead and the values and classification of the points `valuesLag` before. Leaves the
// seed at the last state and returns how many fell inside.
[[gnu::always_inline]] inline std::int32_t runningBlock(ShuffleTable &table, std::int32_t &seed,
                                                        int count, Block &block)
{
    const std::int32_t start = seed;
    uniform_generator::BlockShuffle shuffle(table);
    std::int32_t entries[2 * blockCapacity];
    const auto drawPoint = [&](int i) {
        entries[2 * i] = shuffle.draw(uniform_generator::stateAfter(start, 2 * i + 1));
        entries[2 * i + 1] = shuffle.draw(uniform_generator::stateAfter(start, 2 * i + 2));
    };
    InsideBits inside(block);
    const auto makePoint = [&](int i) {
        inside.add(i,
                   putPoint(block, i, uniform_generator::valueOf(entries[2 * i]),
                            uniform_generator::valueOf(entries[2 * i + 1])));
    };
    const int lead = std::min(count, valuesLag);
    int i = 0;
    for (; i < lead; ++i)
        drawPoint(i);
    for (; i < count; ++i) {
        drawPoint(i);
        makePoint(i - valuesLag);
    }
    for (i = count - lead; i < count; ++i)
        makePoint(i);
    shuffle.finish();
    seed = uniform_generator::stateAfter(start, 2 * count);
    return inside.finish(count);
}

// Two forms of runningBlock: the portable one, always built, and where the compiler and the
// processor have them, one with AVX2's instructions, chosen once at start-up. Both give the
// same bits.
std::int32_t runningBlockPortable(ShuffleTable &table, std::int32_t &seed, int count, Block &block);
// Whether this build and processor run the AVX2 form (and runningBlockAvx2 may be called).
bool hasAvx2Form();
std::int32_t runningBlockAvx2(ShuffleTable &table, std::int32_t &seed, int count, Block &block);

// The form this processor runs.
std::int32_t fastBlock(ShuffleTable &table, std::int32_t &seed, int count, Block &block);

// Draws `count` points into `block` and returns how many fell inside; the state is left as
// 2 * count calls of draw() leave it. A state that is not running yet (a fresh table) takes the
// one-call form: that is a run's first block, one point.
inline std::int32_t drawBlock(ShuffleTable &table, std::int32_t &seed, int count, Block &block)
{
    static_assert(2 * blockCapacity <= uniform_generator::maxBlockDraws);
    if (uniform_generator::isRunning(table, seed))
        return fastBlock(table, seed, count, block);
    InsideBits inside(block);
    for (int i = 0; i < count; ++i) {
        const float u = uniform_generator::draw(table, seed);
        inside.add(i, putPoint(block, i, u, uniform_generator::draw(table, seed)));
    }
    return inside.finish(count);
}

// The design's generator as a source of blocks: the state (table, seed) it draws from in place.
class DesignSource {
public:
    DesignSource(ShuffleTable &table, std::int32_t &seed) : table_(table), seed_(seed) {}

    // Points first ... first + count - 1 of the run into `block`; returns how many are inside.
    std::int32_t draw(std::int32_t, int count, Block &block)
    {
        return drawBlock(table_, seed_, count, block);
    }

    struct Saved {
        ShuffleTable table;
        std::int32_t seed;
    };
    Saved save() const { return {table_, seed_}; }
    // A sink refused point `added` of a block of `count` drawn from `saved`: the state is left as
    // if the points had been drawn one by one up to the one refused.
    void refused(const Saved &saved, int count, int added, Block &block)
    {
        table_ = saved.table;
        seed_ = saved.seed;
        // Drawn again only for the state: the sink's place is its own again.
        block.coordinates = block.ownCoordinates;
        drawBlock(table_, seed_, std::min(added + 1, count), block);
    }

private:
    ShuffleTable &table_;
    std::int32_t &seed_;
};

// An independent run as a source of blocks: it has no state to put back.
class PhiloxSource {
public:
    PhiloxSource(const PhiloxStream &stream, std::uint64_t run) : stream_(stream), run_(run) {}

    std::int32_t draw(std::int32_t first, int count, Block &block)
    {
        return stream_.points(run_, first, count, block.coordinates, block.insideBits);
    }

    struct Saved {};
    Saved save() const { return {}; }
    void refused(const Saved &, int, int, Block &) {}

private:
    const PhiloxStream &stream_;
    std::uint64_t run_;
};

// Runs n points from a source and returns the inside count. A source has
//   std::int32_t draw(std::int32_t first, int count, Block &block);  // the next points
//   Saved save() const;  // what it needs to be put back after a refused point
//   void refused(const Saved &saved, int count, int added, Block &block);
// A sink has
//   static constexpr bool takesPoints;  // whether it sees the points
//   float *placeFor(int count);  // (if it does) where the next block's coordinates may go
//                                // straight, or null for the block's own room
//   void add(const Block &block, int count, std::int32_t inside, int &added);
//       // (if it does) the block and how many of it are inside; may throw, with `added` the
//       // points it took
//   bool pass(std::int32_t index);  // the event pass after point `index`; false stops the run
// The design's `seed` is written back before every pass, as the table always is, so that
// whatever the pass starts sees the state as it stands; the table is read afresh after it. When
// add() throws, the state is left as if the points had been drawn one by one up to the one
// refused.
template <class Source, class Sink>
std::int32_t runFrom(Source &source, std::int32_t n, Sink &sink, std::int32_t *pointsDone = nullptr)
{
    std::int32_t inside = 0;
    std::int32_t first = 0;
    Block block;
    while (first < n) {
        const int count = first == 0 ? 1 : static_cast<int>(std::min(n - first, blockCapacity));
        if constexpr (Sink::takesPoints) {
            const auto saved = source.save();
            float *place = sink.placeFor(count);
            block.coordinates = place != nullptr ? place : block.ownCoordinates;
            const std::int32_t blockInside = source.draw(first, count, block);
            inside += blockInside;
            int added = 0;
            try {
                sink.add(block, count, blockInside, added);
            } catch (...) {
                source.refused(saved, count, added, block);
                throw;
            }
        } else {
            inside += source.draw(first, count, block);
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

// The same from the design's state (table, seed).
template <class Sink>
std::int32_t run(ShuffleTable &table, std::int32_t &seed, std::int32_t n, Sink &sink,
                 std::int32_t *pointsDone = nullptr)
{
    DesignSource source(table, seed);
    return runFrom(source, n, sink, pointsDone);
}

} // namespace point_loop

// The program's random generator as a value: the congruential state (the seed), the 32-slot
// shuffle table and its last output. RandomUniform draws from one such state that the whole
// process shares; a UniformGenerator of one's own draws the same sequence without touching it,
// so runs can be made beside the window's without changing what the window's next run shows.
#pragma once

#include "FloatRounding.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

// What carries on from one run to the next: the table and the last value it handed out. All
// zero is the state at process start ("never filled").
struct ShuffleTable {
    static constexpr int size = 32;
    std::int32_t slots[size]{};
    std::int32_t lastOutput = 0;

    bool operator==(const ShuffleTable &) const = default;
};

class WindowOperations;
struct InsideCount;

namespace uniform_generator {

inline constexpr std::int32_t multiplier = 16807;
inline constexpr std::int32_t modulus = 2147483647;

// 16807 * s mod (2^31 - 1), for every s from 0 to 2^31 - 1. A 64-bit product reduced by the
// modulus' form (2^31 = 1 mod it) is exact and gives what Schrage's 32-bit form gives.
inline std::int32_t step(std::int32_t s)
{
    const std::uint64_t product =
        static_cast<std::uint64_t>(multiplier) * static_cast<std::uint32_t>(s);
    std::uint64_t folded = (product & 0x7FFFFFFFu) + (product >> 31);
    if (folded >= static_cast<std::uint64_t>(modulus))
        folded -= modulus;
    return static_cast<std::int32_t>(folded);
}

// The slot a table entry selects: entry / 2^26, exact as a shift since entries are positive.
inline int slotOf(std::int32_t entry)
{
    return static_cast<int>(static_cast<std::uint32_t>(entry) >> 26);
}

// The largest table entry whose value is not clamped: every entry above it gives 1 - 2^-23,
// and so, rounded to a single, does this one.
inline constexpr std::int32_t topEntry = 2147483389;

// The value handed out for a table entry: entry / (2^31 - 1) as a single, at most 1 - 2^-23.
// The clamp is an integer minimum, so a loop of these has no branch and vectorises.
inline float valueOf(std::int32_t entry)
{
    constexpr double scale = 1.0 / modulus;
    // Exact in extended precision; in double the rounding never changes the single below.
    return roundToSingle(static_cast<double>(std::min(entry, topEntry)) * scale);
}

// Refills the table from the seed (from 1 for any seed that is not negative, else from its
// negation) and leaves the seed at the last state used.
void fill(ShuffleTable &table, std::int32_t &seed);

// True when a draw from this state needs no refill: a positive seed short of the modulus (whose
// steps stay so) and a filled table.
inline bool isRunning(const ShuffleTable &table, std::int32_t seed)
{
    return seed > 0 && seed < modulus && table.lastOutput != 0;
}

// One draw, the one-call form every other form must agree with.
inline float draw(ShuffleTable &table, std::int32_t &seed)
{
    if (seed <= 0 || table.lastOutput == 0)
        fill(table, seed);
    seed = step(seed);
    const int slot = slotOf(table.lastOutput);
    table.lastOutput = table.slots[slot];
    table.slots[slot] = seed;
    return valueOf(table.lastOutput);
}

// The most draws drawEntries makes at once.
inline constexpr int maxBlockDraws = 256;

// The block form: `count` draws (at most maxBlockDraws) at once, the table entry each handed
// out written to `entries` (its value is valueOf(entry)); the state is kept in locals and
// written back at the end. Exactly what `count` calls of draw() do.
void drawEntries(ShuffleTable &table, std::int32_t &seed, int count,
                 std::int32_t *entries) noexcept;

} // namespace uniform_generator

class UniformGenerator {
public:
    // As at process start: an empty table, filled (from 1) by the first draw.
    UniformGenerator() = default;
    explicit UniformGenerator(std::int32_t seed) : seed_(seed) {}

    // The next value, exactly what RandomUniform would return from this state.
    float next() { return uniform_generator::draw(table_, seed_); }

    std::int32_t seed() const { return seed_; }
    void setSeed(std::int32_t seed) { seed_ = seed; }
    const ShuffleTable &table() const { return table_; }

    bool operator==(const UniformGenerator &) const = default;

private:
    // The runs draw from the table in place; nothing else writes it, so it only ever holds what
    // draws leave (entries from 1 to 2^31 - 2 once filled).
    friend void runEstimation(WindowOperations &window, UniformGenerator &generator);
    friend InsideCount countInside(UniformGenerator &generator, std::int32_t n,
                                   const std::atomic<bool> *stop);

    ShuffleTable table_;
    std::int32_t seed_ = 0;
};

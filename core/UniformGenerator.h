// The program's random generator as a value: the congruential state (the seed), the 32-slot
// shuffle table and its last output. RandomUniform draws from one such state that the whole
// process shares; a UniformGenerator of one's own draws the same sequence without touching it,
// so runs can be made beside the window's without changing what the window's next run shows.
#pragma once

#include "internal/FloatRounding.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

// What carries on from one run to the next: the table and the last value it handed out. All
// zero is the state at process start ("never filled").
struct ShuffleTable {
    static constexpr int size = 32;
    std::int32_t entries[size]{};
    std::int32_t lastOutput = 0;

    bool operator==(const ShuffleTable &) const = default;
};

class WindowOperations;
struct InsideCount;
enum class SequenceStart;

namespace uniform_generator {

inline constexpr std::int32_t multiplier = 16807;
inline constexpr std::int32_t modulus = 2147483647;

// factor * s mod (2^31 - 1), for every factor below the modulus and every s from 0 to 2^31 - 1.
// The product's low 31 bits and the rest add up to the same residue (2^31 = 1 mod the modulus)
// and to less than 2^32; one subtraction of the modulus, taken as an unsigned minimum, ends the
// reduction without a branch.
inline std::int32_t multiplyModulo(std::uint32_t factor, std::int32_t s)
{
    const std::uint64_t product =
        static_cast<std::uint64_t>(factor) * static_cast<std::uint32_t>(s);
    const std::uint32_t folded = static_cast<std::uint32_t>(product & 0x7FFFFFFFu) +
        static_cast<std::uint32_t>(product >> 31);
    return static_cast<std::int32_t>(
        std::min(folded, folded - static_cast<std::uint32_t>(modulus)));
}

// 16807 * s mod (2^31 - 1): exactly what Schrage's 32-bit form gives, for every s.
inline std::int32_t step(std::int32_t s) { return multiplyModulo(multiplier, s); }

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
    table.lastOutput = table.entries[slot];
    table.entries[slot] = seed;
    return valueOf(table.lastOutput);
}

// The most draws a block makes at once.
inline constexpr int maxBlockDraws = 256;

// 16807^k mod (2^31 - 1) for k = 1 ... maxBlockDraws: the state k steps after s is
// multiplyModulo(stepPowers[k - 1], s).
inline constexpr auto stepPowers = [] {
    struct Powers {
        std::uint32_t values[maxBlockDraws]{};
        constexpr std::uint32_t operator[](int i) const { return values[i]; }
    } powers;
    std::uint64_t power = 1;
    for (std::uint32_t &value : powers.values) {
        power = power * multiplier % modulus;
        value = static_cast<std::uint32_t>(power);
    }
    return powers;
}();

// The state k draws after `seed` (k from 1 to maxBlockDraws), from the seed alone: the states of a
// block need not wait for one another, and the table's chain need not wait for them.
inline std::int32_t stateAfter(std::int32_t seed, int k)
{
    return multiplyModulo(stepPowers[k - 1], seed);
}

// The table's chain through a block of draws with their states computed ahead: each draw hands
// out the entry in the slot that the last one selects and puts its state there. Beside the
// entries it keeps the slot that each selects, so that from one draw to the next the chain is a
// single load (the slot's successor) instead of a load and a shift. Only the table's entries
// are written; finish() writes back the last output.
class BlockShuffle {
public:
    // From a running state (isRunning).
    explicit BlockShuffle(ShuffleTable &table)
        : table_(table), slot_(static_cast<std::size_t>(slotOf(table.lastOutput)))
    {
        for (int j = 0; j < ShuffleTable::size; ++j)
            selects_[j] = static_cast<std::uint32_t>(slotOf(table.entries[j]));
    }

    // One draw that leaves `state` in the table: what draw() does, the state given.
    [[gnu::always_inline]] std::int32_t draw(std::int32_t state)
    {
        const std::size_t slot = slot_;
        last_ = table_.entries[slot];
        slot_ = selects_[slot];
        table_.entries[slot] = state;
        selects_[slot] = static_cast<std::uint32_t>(slotOf(state));
        return last_;
    }

    void finish() { table_.lastOutput = last_; }

private:
    // The slot that each entry selects. The current slot is a std::size_t, which a 32-bit load
    // widens by itself: the chain is loads alone.
    std::uint32_t selects_[ShuffleTable::size];
    ShuffleTable &table_;
    std::size_t slot_;
    std::int32_t last_ = table_.lastOutput;
};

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
    friend void runEstimation(WindowOperations &window, UniformGenerator &generator,
                              SequenceStart start);
    friend InsideCount countInside(UniformGenerator &generator, std::int32_t n,
                                   const std::atomic<bool> *stop, SequenceStart start);

    ShuffleTable table_;
    std::int32_t seed_ = 0;
};

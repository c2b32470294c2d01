#include "UniformGenerator.h"

namespace uniform_generator {

namespace {

constexpr int discardedStates = 8;

} // namespace

void fill(ShuffleTable &table, std::int32_t &seed)
{
    // Negation in two's complement: -2147483648 stays itself and so, like 0, becomes 1.
    const auto negated = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(seed));
    seed = negated < 1 ? 1 : negated;
    for (int j = ShuffleTable::size + discardedStates - 1; j >= 0; --j) {
        seed = step(seed);
        if (j < ShuffleTable::size)
            table.slots[j] = seed;
    }
    table.lastOutput = table.slots[0];
}

void drawEntries(ShuffleTable &table, std::int32_t &seed, int count, std::int32_t *entries) noexcept
{
    int done = 0;
    // The first draw of a process and seeds from outside take the one-call form until the state
    // runs on its own (at most two draws).
    for (; done < count && !isRunning(table, seed); ++done) {
        draw(table, seed);
        entries[done] = table.lastOutput;
    }
    if (done == count)
        return;

    // The state in locals: the step's product chain and the table's chain (load the slot the
    // last entry selects, store the new state there) then run side by side. Computing states
    // ahead in lanes measured no faster than this.
    std::int32_t state = seed;
    std::int32_t last = table.lastOutput;
    std::int32_t *slots = table.slots;
    for (int i = done; i < count; ++i) {
        state = step(state);
        const int slot = slotOf(last);
        last = slots[slot];
        slots[slot] = state;
        entries[i] = last;
    }
    table.lastOutput = last;
    seed = state;
}

} // namespace uniform_generator

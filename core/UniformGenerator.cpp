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
            table.entries[j] = seed;
    }
    table.lastOutput = table.entries[0];
}

} // namespace uniform_generator

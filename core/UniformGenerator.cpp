#include "UniformGenerator.h"

#include "FloatRounding.h"

namespace uniform_generator {

namespace {

constexpr int discardedStates = 8;
constexpr double scale = 1.0 / modulus;
constexpr double threshold = 0.99999988;
constexpr float clampValue = 1.0f - 0x1p-23f;

static_assert(clampValue == 0.99999988079071044921875f);

} // namespace

float valueOf(std::int32_t entry)
{
    // Exact in extended precision; in double the rounding never changes the single below.
    const double product = static_cast<double>(entry) * scale;
    if (product > threshold)
        return clampValue;
    return roundToSingle(product);
}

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

} // namespace uniform_generator

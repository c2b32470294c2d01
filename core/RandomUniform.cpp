#include "RandomUniform.h"

#include "FloatRounding.h"
#include "RandomUniformState.h"

namespace random_uniform_internals {

// Zero at process start (static storage, no constructor); lastOutput 0 means "never filled".
std::int32_t shuffleTable[tableSize];
std::int32_t lastOutput;

namespace {

constexpr std::int32_t multiplier = 16807;
constexpr std::int32_t modulus = 2147483647;
constexpr std::int32_t schrageQuotient = modulus / multiplier; // 127773
constexpr std::int32_t schrageRemainder = modulus % multiplier; // 2836
constexpr std::int32_t slotDivisor = 1 + (modulus - 1) / tableSize; // 2^26
constexpr int discardedStates = 8;
constexpr double scale = 1.0 / modulus;
constexpr double threshold = 0.99999988;
constexpr float clampValue = 1.0f - 0x1p-23f;

static_assert(schrageQuotient == 127773 && schrageRemainder == 2836);
static_assert(slotDivisor == 67108864);
static_assert(clampValue == 0.99999988079071044921875f);

inline std::int32_t step(std::int32_t s)
{
    const std::int32_t k = s / schrageQuotient;
    std::int32_t next = multiplier * (s - k * schrageQuotient) - schrageRemainder * k;
    if (next < 0)
        next += modulus;
    return next;
}

void fillTable(std::int32_t &seed)
{
    // Negation in two's complement: -2147483648 stays itself and so, like 0, becomes 1.
    const auto negated = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(seed));
    seed = negated < 1 ? 1 : negated;
    for (int j = tableSize + discardedStates - 1; j >= 0; --j) {
        seed = step(seed);
        if (j < tableSize)
            shuffleTable[j] = seed;
    }
    lastOutput = shuffleTable[0];
}

} // namespace

std::int32_t congruentialStep(std::int32_t s) { return step(s); }

} // namespace random_uniform_internals

float RandomUniform(std::int32_t &seed)
{
    using namespace random_uniform_internals;
    if (seed <= 0 || lastOutput == 0)
        fillTable(seed);
    seed = step(seed);
    const std::int32_t slot = lastOutput / slotDivisor;
    lastOutput = shuffleTable[slot];
    shuffleTable[slot] = seed;
    // Exact in extended precision; in double the rounding never changes the single below.
    const double product = static_cast<double>(lastOutput) * scale;
    if (product > threshold)
        return clampValue;
    return roundToSingle(product);
}

// The generator's process-wide state and its congruential step, for the tests that check them.
// The program itself never reads or sets these: RandomUniform is its only way in.
#pragma once

#include <cstdint>

namespace random_uniform_internals {

inline constexpr int tableSize = 32;

extern std::int32_t shuffleTable[tableSize];
extern std::int32_t lastOutput;

// 16807 * s mod (2^31 - 1) for s in 1 ... 2^31 - 2, in 32-bit arithmetic (Schrage's method).
std::int32_t congruentialStep(std::int32_t s);

} // namespace random_uniform_internals

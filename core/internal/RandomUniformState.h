// The generator's process-wide state and its congruential step, for the tests that check them.
// The program itself never reads or sets these: RandomUniform and the estimation run are its
// only ways in.
#pragma once

#include "UniformGenerator.h"

#include <cstdint>

namespace random_uniform_internals {

inline constexpr int tableSize = ShuffleTable::size;

// The table and last output every caller of RandomUniform shares; zero at process start.
ShuffleTable &processTable();

inline std::int32_t (&shuffleTable)[tableSize] = processTable().entries;
inline std::int32_t &lastOutput = processTable().lastOutput;

// 16807 * s mod (2^31 - 1) for s in 1 ... 2^31 - 2.
std::int32_t congruentialStep(std::int32_t s);

} // namespace random_uniform_internals

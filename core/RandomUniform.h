// The program's random generator: uniform singles in (0, 1) from a multiplicative congruential
// sequence (multiplier 16807, modulus 2^31 - 1) passed through a 32-slot shuffle table.
// The caller owns the seed; the table and the last output are process-wide and start at zero,
// so the sequence of calls since process start fixes every value, bit for bit.
#pragma once

#include <cstdint>

// Returns the next value, a single in [2^-31, 1 - 2^-23], and advances `seed`. A seed of 0 or
// less, or the very first call of the process, refills the shuffle table (from 1 for any seed
// that is not negative). Not thread-safe: the shuffle state is shared by every caller.
float RandomUniform(std::int32_t &seed);

// The run as it was before it drew in blocks, kept as the yardstick for the block form: one
// call of the generator per value (Schrage's step, the table and the last output in globals of
// its own), one window call per point. Same values as the core's run, bit for bit.
#pragma once

#include "WindowOperations.h"

#include <cstdint>

namespace one_call {

float RandomUniform(std::int32_t &seed);

// A run on this file's own generator state, with the core's refusals and result lines.
void runEstimation(WindowOperations &window);

} // namespace one_call

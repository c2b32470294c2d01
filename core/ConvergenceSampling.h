// Where a convergence curve is sampled: the values of n after which the count inside k(n) is
// kept. Every n up to 1000, then 200 a decade evenly spaced on a logarithmic axis, and always the
// run's last point; the same values for every run of the same count, and no more than a few
// thousand even for the largest count.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace convergence {

// Every n up to this one is sampled.
inline constexpr std::int32_t everyCountUpTo = 1000;
// Beyond it, n = round(1000 * 10^(j / samplesPerDecade)) for j = 1, 2, ...
inline constexpr int samplesPerDecade = 200;

// The sampled values of n from 1 to the largest count, ascending, without the run's own last n.
std::span<const std::int32_t> samplingGrid();

// How many values of samplingGrid() lie below `points`: a run of `points` points samples those,
// then `points` itself.
std::size_t gridValuesBelow(std::int32_t points);

// The sampled n of a run of `points` (at least 1) points, ascending, ending with `points`.
std::vector<std::int32_t> sampledCounts(std::int32_t points);

} // namespace convergence

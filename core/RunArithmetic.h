// The arithmetic of a run's results, shared by the run and by everything that shows a count the
// way the result lines do (the convergence curves, the experiments' per-run rows): the estimate
// 4 * inside / points and its error against pi in percent, each rounded to single precision once,
// and their text with five decimals.
#pragma once

#include <cstdint>
#include <string>

// 4 * inside / points, rounded to single precision. `points` is at least 1.
float estimatedArea(std::int32_t inside, std::int32_t points);

// |area - pi| / pi * 100 against the single-precision pi, rounded to single precision.
float errorPercent(float area);

// The text of an area or an error as the result lines show it: fixed point, five decimals.
std::string resultNumberText(float value);

// One run's results as numbers: the inside count, the area estimate and its error, handed to
// the window beside the three result lines that show them, so that files, formats and
// descriptions take the numbers instead of reading the lines back.
#pragma once

#include <cstdint>
#include <string>

struct RunResult {
    // N, the run's count of points.
    std::int32_t points = 0;
    std::int32_t inside = 0;
    // 4 * inside / points and its error against pi in percent, each rounded to single
    // precision as the run computes them: the values the result lines print.
    float area = 0;
    float errorPercent = 0;
};

// 4 * inside / points, rounded to single precision. `points` is at least 1.
float estimatedArea(std::int32_t inside, std::int32_t points);

// |area - pi| / pi * 100 against the single-precision pi, rounded to single precision.
float errorPercent(float area);

// The text a result line shows for the area or the error: fixed, five decimals. Written files
// use it too, so that they hold the line's text to the digit.
std::string resultText(float value);

// One estimation run: N random points in the square [-1, 1]^2, each classified against the
// unit circle and handed to the window, then three result lines (inside count, the area
// estimate 4 * count / N, its error against pi in percent). The window is reached only through
// WindowOperations, so the run works the same in the window, on a terminal and in tests.
#pragma once

#include "WindowOperations.h"

#include <cstdint>

// The result-line prefixes, UTF-8.
inline constexpr char insideCountPrefix[] = "원 내부에 들어온 포인트 개수 : ";
inline constexpr char areaPrefix[] = "원의 넓이 : ";
inline constexpr char errorPrefix[] = "오차(%) : ";

// Every run restarts the congruential sequence here; the shuffle state carries on.
inline constexpr std::int32_t runSeed = 12323;

// Colours of the points inside (or on) the circle and outside it.
inline constexpr TColor insideColour = clRed;
inline constexpr TColor outsideColour = clBlue;

// Inside or on the circle. Exact: x and y are singles, so the sum of squares is exact in double.
inline bool isInsideUnitCircle(float x, float y)
{
    return static_cast<double>(x) * x + static_cast<double>(y) * y <= 1.0;
}

// How many points pass between two event passes and progress updates.
inline constexpr std::int32_t pointsPerEventPass = 100;

// Performs one run. Raises Exception, before anything changes, when the count text is no whole
// number from 1 to 2147483647; errors raised by the window operations pass through unchanged.
void runEstimation(WindowOperations &window);

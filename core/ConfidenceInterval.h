// What one run says of pi on its own: Wilson's 95 % confidence interval for the share inside,
// times 4, how often such an interval holds pi, and how many points a run needs for a number of
// correct decimals. Wilson's interval rather than the textbook p +- z sqrt(p (1 - p) / n): that
// one holds pi in 90.2 % of runs of 10 points and 89.5 % of 30, Wilson's in 95.7 % and 92.9 %.
#pragma once

#include "BinomialBand.h"

#include <cstdint>

// The normal distribution's 97.5 % quantile, 1.959964: a two-sided 95 % interval.
double confidenceZ();

struct EstimateInterval {
    double low = 0;
    double high = 0;
    bool holds(double value) const { return low <= value && value <= high; }
};

// Wilson's score interval for the share inside after `inside` of n points, times 4:
// centre (p + z^2 / 2n) / (1 + z^2 / n), half-width z sqrt(p (1 - p) / n + z^2 / 4n^2) / (1 + z^2 / n)
// with p = inside / n, within 0 .. 4. n is at least 1.
EstimateInterval wilsonInterval(std::int64_t inside, std::int64_t n);

// The counts inside whose interval holds pi: a run of n points holds it exactly when its count
// lies here.
CountBand countsHoldingPi(std::int32_t n);

// The share of runs of n points whose interval holds pi: P(K in countsHoldingPi(n)).
double intervalCoverage(std::int32_t n);

// The points a run needs for its interval to be no wider than +- half a unit of the given decimal
// (1 for 0.05, 2 for 0.005 ...): (z 4 sqrt(p (1 - p)) / half-width)^2, rounded up.
double pointsForDecimals(int decimals);

// What theory says of runs of n points: the count inside is Binomial(n, pi/4). The band where at
// least 95 % of runs end, from that distribution's exact quantiles (Boost.Math), with its exact
// coverage; the root mean square of a run's error and the exact quantiles of its size.
#pragma once

#include <cstdint>
#include <numbers>

// What the runs estimate, for every statistic of them and every window that shows it. (A run's
// own error is against pi rounded to a single, as RunResult says.)
inline constexpr double pi = std::numbers::pi;

// The chance that a point falls inside the circle: pi / 4.
inline constexpr double insideChance = pi / 4;

// Counts inside from `low` to `high`, both included.
struct CountBand {
    std::int32_t low = 0;
    std::int32_t high = 0;
    bool operator==(const CountBand &) const = default;
};

// The quantiles q(0.025) and q(0.975) of Binomial(n, pi/4), each the smallest count k with
// P(K <= k) >= its probability: no more than 2.5 % of runs of n points end below the band and
// no more than 2.5 % above it, and no narrower band of whole counts says as much. n is at least 1.
CountBand insideCountBand(std::int32_t n);

// The share of runs of n points that end in the band, P(low <= K <= high): at least 0.95, more
// the fewer the points (0.990 at n = 3, 0.955 at n = 1000), since a count is whole.
double bandCoverage(std::int32_t n);

// The standard deviation of the estimate 4 K / n: 4 * sqrt(p (1 - p) / n), the root mean square
// of its error, since its mean is pi.
double expectedEstimateDeviation(std::int64_t n);

// The same as a share of pi in percent: 100 * 4 * sqrt(p (1 - p) / n) / pi.
double expectedErrorPercent(std::int64_t n);

// The smallest size e of the error |4 K / n - pi| in percent of pi with P(|error| <= e) >= the
// probability (in 0 .. 1): the median at 0.5, the bound 95 % of runs stay under at 0.95. The sizes
// are those of whole counts; about 0.67 and 1.96 of the root mean square error for large n.
double errorQuantilePercent(std::int32_t n, double probability);

// P(K <= k) and P(K >= k) for K of Binomial(n, pi/4); 0 below the support, 1 above it.
double insideCountAtMost(std::int32_t n, std::int64_t k);
double insideCountAtLeast(std::int32_t n, std::int64_t k);

// The smallest k with P(K <= k) >= probability, for K of Binomial(n, pi/4).
std::int32_t insideCountQuantile(std::int32_t n, double probability);

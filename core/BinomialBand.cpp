#include "BinomialBand.h"

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The quantile of a discrete distribution is a whole count; Boost.Math's default rounds a lower
// quantile down and an upper one up ("outwards"), which would widen the band by a count at its
// lower end whenever P(K <= k) falls short of 2.5 % at the next one. Rounding up is the usual
// definition, the smallest k with P(K <= k) >= p, and gives the narrowest band that still leaves
// at most 2.5 % of runs on either side.
using Policy = boost::math::policies::policy<
    boost::math::policies::discrete_quantile<boost::math::policies::integer_round_up>>;
using Binomial = boost::math::binomial_distribution<double, Policy>;

} // namespace

std::int32_t insideCountQuantile(std::int32_t n, double probability)
{
    return static_cast<std::int32_t>(boost::math::quantile(Binomial(n, insideChance), probability));
}

CountBand insideCountBand(std::int32_t n)
{
    return {insideCountQuantile(n, 0.025), insideCountQuantile(n, 0.975)};
}

double expectedEstimateDeviation(std::int64_t n)
{
    return 4.0 * std::sqrt(insideChance * (1.0 - insideChance) / static_cast<double>(n));
}

double expectedErrorPercent(std::int64_t n) { return 100.0 * expectedEstimateDeviation(n) / pi; }

double insideCountAtMost(std::int32_t n, std::int64_t k)
{
    if (k < 0)
        return 0.0;
    if (k >= n)
        return 1.0;
    return boost::math::cdf(Binomial(n, insideChance), static_cast<double>(k));
}

double insideCountAtLeast(std::int32_t n, std::int64_t k)
{
    if (k <= 0)
        return 1.0;
    if (k > n)
        return 0.0;
    return boost::math::cdf(
        boost::math::complement(Binomial(n, insideChance), static_cast<double>(k - 1)));
}

double bandCoverage(std::int32_t n)
{
    const CountBand band = insideCountBand(n);
    const double median = insideChance * n;
    // The tail's own probability where the band lies on one side of the median, not a difference
    // of two numbers near 1.
    if (band.high < median)
        return insideCountAtMost(n, band.high) - insideCountAtMost(n, band.low - 1);
    return insideCountAtLeast(n, band.low) - insideCountAtLeast(n, band.high + 1);
}

namespace {

// The smallest m in 0 .. last for which holds(m) is true, holds false up to some m and true from
// there; last + 1 when it never is. The search starts near `guess` and widens from there, so that
// a good guess costs a few evaluations whatever the range.
template <typename Holds>
std::int64_t firstHolding(std::int64_t last, std::int64_t guess, Holds holds)
{
    if (last < 0)
        return 0;
    guess = std::clamp<std::int64_t>(guess, 0, last);
    std::int64_t low = -1; // holds(low) false, or below the range
    std::int64_t high = last + 1; // holds(high) true, or above the range
    std::int64_t step = 2;
    if (holds(guess)) {
        high = guess;
        for (std::int64_t at = guess - step; low < 0 && high > 0; step *= 2, at = high - step) {
            at = std::max<std::int64_t>(at, 0);
            if (holds(at)) {
                high = at;
            } else {
                low = at;
                break;
            }
        }
    } else {
        low = guess;
        for (std::int64_t at = guess + step; high > last && low < last;
             step *= 2, at = low + step) {
            at = std::min(at, last);
            if (holds(at)) {
                high = at;
                break;
            }
            low = at;
        }
    }
    while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        (holds(middle) ? high : low) = middle;
    }
    return high;
}

} // namespace

double errorQuantilePercent(std::int32_t n, double probability)
{
    const double mean = insideChance * n;
    const auto floorMean = static_cast<std::int64_t>(std::floor(mean));
    const std::int64_t ceilMean = floorMean + 1;
    // Counts as far from the mean as k lie between k and its mirror image 2 mean - k.
    const auto within = [&](std::int64_t low, std::int64_t high) {
        return insideCountAtMost(n, high) - insideCountAtMost(n, low - 1);
    };
    const boost::math::normal normal;
    const double spread = std::sqrt(mean * (1 - insideChance));
    const auto guess =
        static_cast<std::int64_t>(boost::math::quantile(normal, (1 + probability) / 2) * spread);
    // The nearest count above the mean whose distance reaches the probability; then, below the
    // mean, only counts nearer than that one can do better, the farthest of them tried first.
    const std::int64_t above = firstHolding(n - ceilMean, guess, [&](std::int64_t m) {
        const std::int64_t k = ceilMean + m;
        return within(static_cast<std::int64_t>(std::ceil(2 * mean - static_cast<double>(k))), k) >=
            probability;
    });
    double distance = std::numeric_limits<double>::infinity();
    std::int64_t belowLast = floorMean;
    if (above <= n - ceilMean) {
        distance = static_cast<double>(ceilMean + above) - mean;
        belowLast = std::min(
            floorMean, floorMean - static_cast<std::int64_t>(std::floor(mean - distance)) - 1);
    }
    const std::int64_t below = firstHolding(belowLast, belowLast, [&](std::int64_t m) {
        const std::int64_t k = floorMean - m;
        return within(k,
                      static_cast<std::int64_t>(std::floor(2 * mean - static_cast<double>(k)))) >=
            probability;
    });
    if (belowLast >= 0 && below <= belowLast)
        distance = std::min(distance, mean - static_cast<double>(floorMean - below));
    // 4 d / n of pi is d of n pi / 4.
    return 100.0 * distance / mean;
}

// A run's own 95 % interval for pi: Wilson's formula against an extended-precision computation
// of its own, the counts whose interval holds pi, the exact share of runs whose interval does,
// and the points a number of correct decimals costs.
#include "ConfidenceInterval.h"

#include <boost/math/distributions/normal.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr long double pi = 3.141592653589793238462643383279L;
// The chance that a uniformly drawn point falls inside the quarter circle.
constexpr long double p = pi / 4;
// An interval of 95 % leaves 2.5 % on either side, hence the quantile at 0.975.
const long double z =
    boost::math::quantile(boost::math::normal_distribution<long double>(), 0.975L);

// Both ends are on the scale of the estimate, four times the share of points inside, so they
// compare with pi directly.
struct Interval {
    long double low;
    long double high;
};

Interval wilson(std::int64_t k, std::int64_t n)
{
    // For 10 of 10 the share is 1, the centre 0.861 and the half-width 0.139, which gives about
    // 2.890 to 4: the interval keeps a width even when all points agree. The factor 4.0L below
    // makes n * n a floating-point product; in 64-bit integers 4 * n * n would overflow at the
    // largest count.
    const long double share = static_cast<long double>(k) / n;
    const long double centre = (share + z * z / (2 * n)) / (1 + z * z / n);
    const long double half =
        z * std::sqrt(share * (1 - share) / n + z * z / (4.0L * n * n)) / (1 + z * z / n);
    return {4 * (centre - half), 4 * (centre + half)};
}

Interval wald(std::int64_t k, std::int64_t n)
{
    const long double share = static_cast<long double>(k) / n;
    // Zero when k is 0 or n, so the interval shrinks to the single value 0 or 4 and misses pi.
    // Those runs are part of why its coverage falls short for small n.
    const long double half = z * std::sqrt(share * (1 - share) / n);
    return {4 * (share - half), 4 * (share + half)};
}

// The share of runs of n points whose interval holds pi, summed over every count.
template <typename Make>
long double coverageByHand(std::int32_t n, Make interval)
{
    // Each probability is built from logarithms, because the factorials of n = 10000 are too large
    // even for a long double.
    long double sum = 0;
    for (std::int32_t k = 0; k <= n; ++k) {
        const Interval it = interval(k, n);
        if (it.low <= pi && pi <= it.high)
            sum += std::exp(std::lgamma(n + 1.0L) - std::lgamma(k + 1.0L) -
                            std::lgamma(n - k + 1.0L) + k * std::log(p) + (n - k) * std::log1p(-p));
    }
    return sum;
}

TEST(WilsonInterval, IsTheScoreIntervalTimesFour)
{
    struct Case {
        const char *name;
        std::int64_t inside;
        std::int64_t n;
    };
    for (const Case &row :
         {Case{"one point outside", 0, 1}, Case{"one point inside", 1, 1},
          Case{"all inside", 10, 10}, Case{"near pi / 4", 785, 1000}, Case{"far below", 700, 1000},
          Case{"a million", 785398, 1000000}, Case{"the largest count", 1686629713, 2147483647}}) {
        const EstimateInterval interval = wilsonInterval(row.inside, row.n);
        const Interval expected = wilson(row.inside, row.n);
        EXPECT_NEAR(interval.low, static_cast<double>(expected.low), 1e-12) << row.name;
        EXPECT_NEAR(interval.high, static_cast<double>(expected.high), 1e-12) << row.name;
        // No tolerance here: with no point or every point inside, one end lies exactly on 0 or 4,
        // where the slightest rounding outwards would leave the possible range.
        EXPECT_GE(interval.low, 0.0) << row.name;
        EXPECT_LE(interval.high, 4.0) << row.name;
    }
    EXPECT_NEAR(confidenceZ(), 1.959964, 5e-7);
}

TEST(WilsonInterval, HoldsPiExactlyForTheCountsSaid)
{
    // Up to 300 points each count is tried, which also shows that the counts holding pi form one
    // unbroken band.
    for (std::int32_t n = 1; n <= 300; ++n) {
        const CountBand counts = countsHoldingPi(n);
        for (std::int32_t k = 0; k <= n; ++k) {
            const Interval it = wilson(k, n);
            const bool holds = it.low <= pi && pi <= it.high;
            EXPECT_EQ(holds, k >= counts.low && k <= counts.high) << k << " of " << n;
        }
    }
    // Too many counts to walk through, so the four at the edges stand for the rest: the first and
    // last that hold pi, and their neighbours just outside.
    for (const std::int32_t n : {1000000, 123456789, 2147483647}) {
        const CountBand counts = countsHoldingPi(n);
        EXPECT_TRUE(wilsonInterval(counts.low, n).holds(static_cast<double>(pi))) << n;
        EXPECT_FALSE(wilsonInterval(counts.low - 1, n).holds(static_cast<double>(pi))) << n;
        EXPECT_TRUE(wilsonInterval(counts.high, n).holds(static_cast<double>(pi))) << n;
        EXPECT_FALSE(wilsonInterval(counts.high + 1, n).holds(static_cast<double>(pi))) << n;
    }
}

TEST(IntervalCoverage, IsTheExactShareOfRunsWhoseIntervalHoldsPi)
{
    // With one point both counts hold pi, as 0 of 1 still reaches up to 3.174, so the coverage
    // there is 1 rather than 0.95. The steps between whole counts make it jump about for small n.
    for (const std::int32_t n : {1, 2, 5, 10, 30, 100, 1000, 10000}) {
        EXPECT_NEAR(intervalCoverage(n), static_cast<double>(coverageByHand(n, wilson)), 1e-12)
            << "n = " << n;
    }
    // What the README says of Wilson's interval and of the textbook one beside it.
    EXPECT_NEAR(intervalCoverage(10), 0.9566, 0.00005);
    EXPECT_NEAR(intervalCoverage(30), 0.9291, 0.00005);
    EXPECT_NEAR(static_cast<double>(coverageByHand(10, wald)), 0.9015, 0.00005);
    EXPECT_NEAR(static_cast<double>(coverageByHand(30, wald)), 0.8947, 0.00005);
    EXPECT_NEAR(intervalCoverage(10000000), 0.95, 0.001);
}

TEST(PointsForDecimals, AreTheCountsWhoseIntervalIsHalfAUnitWide)
{
    struct Case {
        int decimals;
        // A double, because the count for four decimals exceeds a 32-bit integer; whole numbers of
        // this size are exact in it, so the comparison below can ask for equality.
        double points;
    };
    for (const Case &row :
         {Case{1, 4144}, Case{2, 414381}, Case{3, 41438066}, Case{4, 4143806543}}) {
        EXPECT_EQ(pointsForDecimals(row.decimals), row.points) << row.decimals;
        // The half-width of the interval at that count is within half a unit, and not a point
        // fewer would do.
        const long double half = 0.5L * std::pow(10.0L, -row.decimals);
        // Solved for n at one decimal, with half = 0.05, this gives 16 * 3.8415 * 0.16855 / 0.0025
        // = 4143.8, rounded up to 4144. Each further decimal divides half by ten and so costs a
        // hundred times the points.
        const auto within = [&](long double n) {
            return z * 4 * std::sqrt(p * (1 - p) / n) <= half;
        };
        EXPECT_TRUE(within(row.points)) << row.decimals;
        EXPECT_FALSE(within(row.points - 1)) << row.decimals;
    }
}

} // namespace

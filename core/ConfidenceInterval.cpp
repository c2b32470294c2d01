#include "ConfidenceInterval.h"

#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>

double confidenceZ()
{
    static const double z = boost::math::quantile(boost::math::normal(), 0.975);
    return z;
}

EstimateInterval wilsonInterval(std::int64_t inside, std::int64_t n)
{
    const double z = confidenceZ();
    const double count = static_cast<double>(n);
    const double share = static_cast<double>(inside) / count;
    const double z2n = z * z / count;
    const double centre = (share + z2n / 2) / (1 + z2n);
    const double half = z * std::sqrt(share * (1 - share) / count + z2n / (4 * count)) / (1 + z2n);
    // Within 0 .. 1 in exact arithmetic; rounding may step a hair outside at 0 or n inside.
    return {std::max(0.0, 4 * (centre - half)), std::min(4.0, 4 * (centre + half))};
}

CountBand countsHoldingPi(std::int32_t n)
{
    // The interval holds p exactly when |k / n - p| <= z sqrt(p (1 - p) / n) (it is the score
    // test's acceptance region turned round); from there a step or two settles rounding.
    const double mean = insideChance * n;
    const double reach = confidenceZ() * std::sqrt(mean * (1 - insideChance));
    const auto holds = [n](std::int64_t k) {
        return k >= 0 && k <= n && wilsonInterval(k, n).holds(pi);
    };
    auto low = static_cast<std::int64_t>(std::ceil(mean - reach));
    auto high = static_cast<std::int64_t>(std::floor(mean + reach));
    low = std::max<std::int64_t>(low, 0);
    high = std::min<std::int64_t>(high, n);
    while (holds(low - 1))
        --low;
    while (low <= high && !holds(low))
        ++low;
    while (holds(high + 1))
        ++high;
    while (high >= low && !holds(high))
        --high;
    return {static_cast<std::int32_t>(low), static_cast<std::int32_t>(high)};
}

double intervalCoverage(std::int32_t n)
{
    const CountBand counts = countsHoldingPi(n);
    if (counts.high < counts.low)
        return 0;
    return insideCountAtMost(n, counts.high) - insideCountAtMost(n, counts.low - 1);
}

double pointsForDecimals(int decimals)
{
    const double half = 0.5 * std::pow(10.0, -decimals);
    const double root = confidenceZ() * 4 * std::sqrt(insideChance * (1 - insideChance)) / half;
    return std::ceil(root * root);
}

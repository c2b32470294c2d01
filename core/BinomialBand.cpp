#include "BinomialBand.h"

#include <boost/math/distributions/binomial.hpp>

#include <cmath>

namespace {

// The quantile of a discrete distribution is a whole count; Boost.Math's default rounds a lower
// quantile down and an upper one up ("outwards"), which would widen the band by a count at its
// lower end whenever P(K <= k) falls short of 2.5 % at the next one. Rounding up is the usual
// definition, the smallest k with P(K <= k) >= p, and gives the narrowest band that still leaves
// at most 2.5 % of runs on either side.
using Policy = boost::math::policies::policy<
    boost::math::policies::discrete_quantile<boost::math::policies::integer_round_up>>;
using Binomial = boost::math::binomial_distribution<double, Policy>;

constexpr double pi = 3.14159265358979323846;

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

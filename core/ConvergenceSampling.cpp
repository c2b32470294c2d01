#include "ConvergenceSampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace convergence {

namespace {

std::vector<std::int32_t> makeGrid()
{
    constexpr auto largest = std::numeric_limits<std::int32_t>::max();
    std::vector<std::int32_t> grid;
    for (std::int32_t n = 1; n <= everyCountUpTo; ++n)
        grid.push_back(n);
    // The grid's values lie far from the halfway points where rounding could go either way
    // (a test holds them to it), so double and extended intermediates give the same integers.
    for (int j = 1;; ++j) {
        const double value =
            everyCountUpTo * std::pow(10.0, static_cast<double>(j) / samplesPerDecade);
        if (value >= static_cast<double>(largest))
            break;
        grid.push_back(static_cast<std::int32_t>(std::lround(value)));
    }
    return grid;
}

} // namespace

std::span<const std::int32_t> samplingGrid()
{
    static const std::vector<std::int32_t> grid = makeGrid();
    return grid;
}

std::size_t gridValuesBelow(std::int32_t points)
{
    const auto grid = samplingGrid();
    return static_cast<std::size_t>(std::lower_bound(grid.begin(), grid.end(), points) -
                                    grid.begin());
}

std::vector<std::int32_t> sampledCounts(std::int32_t points)
{
    const auto grid = samplingGrid();
    std::vector<std::int32_t> counts(grid.begin(), grid.begin() + gridValuesBelow(points));
    counts.push_back(points);
    return counts;
}

} // namespace convergence

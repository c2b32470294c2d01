// Where data lies on both axes: what a series holds, for axes that scale themselves, and the
// ranges a chart's axes are drawn with (ChartModel::axisRanges: ordered, and never empty).
// The smallest positive values are what a logarithmic axis that scales itself starts from.
#pragma once

#include <algorithm>
#include <limits>

struct DataExtent {
    static constexpr double noPositive = std::numeric_limits<double>::infinity();

    double minX = 0.0;
    double maxX = 1.0;
    double minY = 0.0;
    double maxY = 1.0;
    // The smallest values above 0; noPositive when there is none.
    double minPositiveX = noPositive;
    double minPositiveY = noPositive;

    // Grows to hold other as well.
    void include(const DataExtent &other)
    {
        minX = std::min(minX, other.minX);
        maxX = std::max(maxX, other.maxX);
        minY = std::min(minY, other.minY);
        maxY = std::max(maxY, other.maxY);
        minPositiveX = std::min(minPositiveX, other.minPositiveX);
        minPositiveY = std::min(minPositiveY, other.minPositiveY);
    }

    // Takes in one value of x or of y (finite ones only).
    static void includeValue(double v, double &minimum, double &maximum, double &minPositive)
    {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
        if (v > 0.0)
            minPositive = std::min(minPositive, v);
    }

    // An extent that holds nothing yet, for includeValue to grow.
    static DataExtent empty()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return {inf, -inf, inf, -inf, noPositive, noPositive};
    }

    bool operator==(const DataExtent &) const = default;
};

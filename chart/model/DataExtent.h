// Where data lies on both axes: what a series holds, for axes that scale themselves, and the
// ranges a chart's axes are drawn with (ChartModel::axisRanges: ordered, and never empty).
#pragma once

#include <algorithm>

struct DataExtent {
    double minX = 0.0;
    double maxX = 1.0;
    double minY = 0.0;
    double maxY = 1.0;

    // Grows to hold other as well.
    void include(const DataExtent &other)
    {
        minX = std::min(minX, other.minX);
        maxX = std::max(maxX, other.maxX);
        minY = std::min(minY, other.minY);
        maxY = std::max(maxY, other.maxY);
    }

    bool operator==(const DataExtent &) const = default;
};

/*
 * Stores the inside count of each run and derives the results from these counts on request. add()
 * keeps the sum, the extremes and the band tally current, so summary() walks the counts just for
 * their spread, while runningMean() and histogram() walk them again at each call. Work is done in
 * counts k and scaled to estimates by 4 / N at the end.
 */
#include "ExperimentStatistics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

} // namespace

ExperimentStatistics::ExperimentStatistics(std::int32_t points)
    : points_(points), band_(insideCountBand(points))
{}

void ExperimentStatistics::add(std::int32_t inside)
{
    // The initial zeros of smallest_ and largest_ are not real counts; without this case smallest_
    // would stay at 0.
    if (inside_.empty()) {
        smallest_ = inside;
        largest_ = inside;
    } else {
        smallest_ = std::min(smallest_, inside);
        largest_ = std::max(largest_, inside);
    }
    inside_.push_back(inside);
    insideSum_ += inside;
    // The comparison adds 0 or 1; both ends of the band belong to it.
    runsInBand_ += inside >= band_.low && inside <= band_.high;
}

std::optional<ExperimentSummary> ExperimentStatistics::summary() const
{
    if (inside_.empty())
        return std::nullopt;
    ExperimentSummary summary;
    summary.runs = runs();
    summary.points = points_;
    summary.totalPoints = summary.runs * points_;
    // The sum of the counts is exact; the mean is one division of exact integers.
    summary.mean = 4.0 * static_cast<double>(insideSum_) / static_cast<double>(summary.totalPoints);
    // One run has no spread: the divisor runs - 1 would be 0, so both optionals stay empty.
    if (summary.runs > 1) {
        const double meanInside =
            static_cast<double>(insideSum_) / static_cast<double>(summary.runs);
        double squares = 0;
        for (const std::int32_t inside : inside_) {
            const double deviation = inside - meanInside;
            squares += deviation * deviation;
        }
        // For N = 100 and counts 78 and 80, meanInside is 79 and squares is 2, which gives 4 *
        // sqrt(2) / 100, about 0.0566, and a standard error of 0.04.
        const double deviation =
            4.0 * std::sqrt(squares / static_cast<double>(summary.runs - 1)) / points_;
        summary.standardDeviation = deviation;
        summary.standardError = deviation / std::sqrt(static_cast<double>(summary.runs));
    }
    summary.expectedStandardDeviation = expectedEstimateDeviation(points_);
    summary.meanMinusPi = summary.mean - pi;
    summary.band = band_;
    summary.runsInBand = runsInBand_;
    summary.smallestInside = smallest_;
    summary.largestInside = largest_;
    return summary;
}

std::vector<RunningMeanPoint> ExperimentStatistics::runningMean(std::size_t maxPoints) const
{
    std::vector<RunningMeanPoint> points;
    const std::size_t runCount = inside_.size();
    if (runCount == 0)
        return points;
    maxPoints = std::max<std::size_t>(maxPoints, 2);
    // Rounded up so that the limit holds: 10 runs with maxPoints 4 give a stride of 3 and points
    // after 3, 6, 9 and 10 runs.
    const std::size_t stride = (runCount + maxPoints - 1) / maxPoints;
    // Welford's running mean and sum of squared deviations of the counts.
    double mean = 0;
    double squares = 0;
    for (std::size_t i = 0; i < runCount; ++i) {
        const double value = inside_[i];
        const double before = mean;
        mean += (value - before) / static_cast<double>(i + 1);
        // One factor uses the mean before the update and the other the mean after it, so this must
        // follow the line above. Counts 78 and 80 add 2 * 1 = 2.
        squares += (value - before) * (value - mean);
        const std::size_t done = i + 1;
        if (done % stride != 0 && done != runCount)
            continue;
        RunningMeanPoint point;
        point.runs = static_cast<std::int64_t>(done);
        point.mean = 4.0 * mean / points_;
        point.low = point.high = point.mean;
        if (done > 1) {
            const double error = 4.0 * std::sqrt(squares / static_cast<double>(done - 1)) /
                points_ / std::sqrt(static_cast<double>(done));
            point.low -= 2 * error;
            point.high += 2 * error;
        }
        points.push_back(point);
    }
    return points;
}

Histogram ExperimentStatistics::histogram(std::size_t maxBins) const
{
    // At least 2 keeps `fewer` at 1 or more, so binsFor never divides by zero.
    maxBins = std::max<std::size_t>(maxBins, 2);
    std::int64_t low = insideCountQuantile(points_, 0.0005);
    std::int64_t high = insideCountQuantile(points_, 0.9995);
    // Runs outside the central range widen it; the bin index computed at the end relies on this.
    if (!inside_.empty()) {
        low = std::min<std::int64_t>(low, smallest_);
        high = std::max<std::int64_t>(high, largest_);
    }
    const std::int64_t lattice = static_cast<std::int64_t>(points_) + 1;
    const auto binsFor = [](std::int64_t values, std::int64_t width) {
        return (values + width - 1) / width;
    };
    // One bin fewer than allowed leaves room for lining the bins up on multiples of their width.
    const auto fewer = static_cast<std::int64_t>(maxBins) - 1;
    // With low 742, high 828 and maxBins 20, 87 values over 19 bins give width 5; first becomes
    // 740, and 18 bins reach 829.
    std::int64_t width = std::max<std::int64_t>(1, binsFor(high - low + 1, fewer));
    std::int64_t first = low / width * width;
    if (first + binsFor(high - first + 1, width) * width > lattice) {
        // The bins would run past N: line them up to end at N instead.
        first = points_ - binsFor(points_ - low + 1, width) * width + 1;
        if (first < 0) {
            // They span the whole lattice: a width that divides it.
            width = std::max<std::int64_t>(1, binsFor(lattice, static_cast<std::int64_t>(maxBins)));
            // Ends at the latest when width equals lattice, giving one bin. With N = 9, low 0,
            // high 9 and maxBins 4, width starts at 3 and grows to 5, the next divisor of 10.
            while (lattice % width != 0)
                ++width;
            first = 0;
        }
    }
    const std::int64_t binCount = binsFor(high - first + 1, width);

    Histogram histogram;
    histogram.valuesPerBin = static_cast<std::int32_t>(width);
    histogram.bins.resize(static_cast<std::size_t>(binCount));
    const double runCount = static_cast<double>(inside_.size());
    // Only chooses which tail the chance is taken from, so it need not be the exact median.
    const double median = insideChance * points_;
    for (std::int64_t b = 0; b < binCount; ++b) {
        HistogramBin &bin = histogram.bins[static_cast<std::size_t>(b)];
        const std::int64_t from = first + b * width;
        const std::int64_t to = from + width - 1;
        bin.firstInside = static_cast<std::int32_t>(from);
        bin.lastInside = static_cast<std::int32_t>(to);
        // The tail's own probabilities, not a difference of two numbers near 1.
        const double chance = static_cast<double>(to) < median
            ? insideCountAtMost(points_, to) - insideCountAtMost(points_, from - 1)
            : insideCountAtLeast(points_, from) - insideCountAtLeast(points_, to + 1);
        bin.expectedRuns = runCount * chance;
        // Adjacent bins share an edge: for N = 100, a bin of 78 to 79 runs from 3.10 to 3.18.
        bin.low = 4.0 * (static_cast<double>(from) - 0.5) / points_;
        bin.high = 4.0 * (static_cast<double>(to) + 0.5) / points_;
    }
    for (const std::int32_t inside : inside_)
        ++histogram.bins[static_cast<std::size_t>((inside - first) / width)].runs;
    return histogram;
}

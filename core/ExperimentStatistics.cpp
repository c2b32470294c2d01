/*
 * Collects the inside count of each run and compares the collection with what theory expects of
 * such runs. add() keeps the counts in run order beside running totals, so summary() reads most
 * figures directly and passes over the counts again only for the spread, the correlation and the
 * histogram. histogram() pairs observed with expected runs for each bin, and binsTest turns those
 * pairs into a chi-squared test. The order of adding matters to the running mean and the
 * correlation between neighbouring runs, but not to the other figures.
 */
#include "ExperimentStatistics.h"

#include "ConfidenceInterval.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Twice the nearer tail's probability, at most 1.
double twoSided(double below, double above) { return std::min(1.0, 2 * std::min(below, above)); }

// The complement computes the upper tail directly, where 1 - cdf would lose its digits for a large
// z. A z of 1.96 gives about 0.05.
TheoryTest normalTest(double z)
{
    const boost::math::normal normal;
    return {z,
            twoSided(boost::math::cdf(normal, z),
                     boost::math::cdf(boost::math::complement(normal, z)))};
}

// The observed runs against the expected over the bins, merged from the lowest up until each
// expects at least five runs, what is left at the top joining the last.
std::optional<TheoryTest> binsTest(const Histogram &histogram, std::int32_t points, double runs)
{
    if (histogram.bins.empty())
        return std::nullopt;
    std::vector<std::pair<double, double>> merged; // observed, expected
    double observed = 0;
    // Starts with the runs expected below the first bin, and the last bin adds those above it, so
    // the expected numbers cover every possible count.
    double expected = runs * insideCountAtMost(points, histogram.bins.front().firstInside - 1);
    for (const HistogramBin &bin : histogram.bins) {
        observed += static_cast<double>(bin.runs);
        expected += bin.expectedRuns;
        if (&bin == &histogram.bins.back())
            expected += runs * insideCountAtLeast(points, bin.lastInside + 1);
        // Expected runs of 2, 4, 7 and 3 merge to 6 and 7; the 3 left over joins the last, giving
        // 6 and 10 and one degree of freedom.
        if (expected >= 5) {
            merged.emplace_back(observed, expected);
            observed = expected = 0;
        }
    }
    if (!merged.empty()) {
        merged.back().first += observed;
        merged.back().second += expected;
    }
    // A single merged bin leaves no degrees of freedom, so there is nothing to test.
    if (merged.size() < 2)
        return std::nullopt;
    double sum = 0;
    for (const auto &[seen, due] : merged)
        sum += (seen - due) * (seen - due) / due;
    const auto degrees = static_cast<std::int64_t>(merged.size()) - 1;
    const boost::math::chi_squared chiSquared(static_cast<double>(degrees));
    return TheoryTest{sum, boost::math::cdf(boost::math::complement(chiSquared, sum)), degrees};
}

} // namespace

ExperimentStatistics::ExperimentStatistics(std::int32_t points)
    : points_(points), band_(insideCountBand(points)), holdingPi_(countsHoldingPi(points))
{}

void ExperimentStatistics::add(std::int32_t inside)
{
    // The first count sets both extremes; until then smallest_ and largest_ mean nothing, which is
    // why histogram() checks for an empty list.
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
    runsHoldingPi_ += inside >= holdingPi_.low && inside <= holdingPi_.high;
}

std::optional<ExperimentSummary> ExperimentStatistics::summary() const
{
    if (inside_.empty())
        return std::nullopt;
    ExperimentSummary summary;
    summary.way = way_;
    summary.seed = seed_;
    summary.runs = runs();
    summary.points = points_;
    summary.totalPoints = summary.runs * points_;
    // The sum of the counts is exact; the mean is one division of exact integers.
    summary.mean = 4.0 * static_cast<double>(insideSum_) / static_cast<double>(summary.totalPoints);
    const auto runCount = static_cast<double>(summary.runs);
    const double sigma = expectedEstimateDeviation(points_);
    summary.expectedStandardDeviation = sigma;
    summary.meanMinusPi = summary.mean - pi;
    // The mean of R runs deviates by sigma / sqrt(R), so this is the distance from pi in units of
    // that deviation.
    summary.meanTest = normalTest(summary.meanMinusPi / (sigma / std::sqrt(runCount)));
    // The spread divides by runs - 1, so a single run leaves these fields as the summary was made.
    if (summary.runs > 1) {
        const double meanInside = static_cast<double>(insideSum_) / runCount;
        double squares = 0;
        double lagged = 0;
        for (std::size_t i = 0; i < inside_.size(); ++i) {
            const double deviation = inside_[i] - meanInside;
            squares += deviation * deviation;
            if (i > 0)
                lagged += deviation * (inside_[i - 1] - meanInside);
        }
        // The squares are of counts; 4 / points_ turns their deviation into that of the area
        // estimates.
        const double deviation = 4.0 * std::sqrt(squares / (runCount - 1)) / points_;
        summary.standardDeviation = deviation;
        summary.standardError = deviation / std::sqrt(runCount);
        const double degrees = runCount - 1;
        // Follows a chi-squared distribution with runs - 1 degrees of freedom when the runs spread
        // as theory says, and equals that number when the observed deviation is exactly sigma.
        // Both tails count, as too little spread is as telling as too much.
        const double ratio = degrees * deviation * deviation / (sigma * sigma);
        const boost::math::chi_squared chiSquared(degrees);
        summary.varianceTest =
            TheoryTest{ratio,
                       twoSided(boost::math::cdf(chiSquared, ratio),
                                boost::math::cdf(boost::math::complement(chiSquared, ratio))),
                       summary.runs - 1};
        // Two runs deviate by d and -d, which gives -0.5 whatever they are, so a third is needed.
        // Runs with equal counts have squares of 0 and no correlation.
        if (summary.runs > 2 && squares > 0)
            summary.lagOneCorrelation = lagged / squares;
    }
    summary.histogramTest = binsTest(histogram(experimentHistogramBins), points_, runCount);
    summary.band = band_;
    summary.runsInBand = runsInBand_;
    summary.expectedShareInBand = bandCoverage(points_);
    // The standard error of a share: 0.95 expected over 100 runs gives about 0.022.
    summary.shareInBandError =
        std::sqrt(summary.expectedShareInBand * (1 - summary.expectedShareInBand) / runCount);
    summary.runsHoldingPi = runsHoldingPi_;
    summary.expectedShareHoldingPi = intervalCoverage(points_);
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
    // Rounded up so that the curve stays within maxPoints: 1000 runs and 300 points give a stride
    // of 4 and 250 points.
    const std::size_t stride = (runCount + maxPoints - 1) / maxPoints;
    const double reach = confidenceZ() * expectedEstimateDeviation(points_);
    // A million runs of 2^31 points add up to less than 2^53: the sum is exact.
    double sum = 0;
    for (std::size_t i = 0; i < runCount; ++i) {
        sum += inside_[i];
        const std::size_t done = i + 1;
        // The last run gets a point even off the stride, so the curve ends at the mean of all
        // runs.
        if (done % stride != 0 && done != runCount)
            continue;
        RunningMeanPoint point;
        point.runs = static_cast<std::int64_t>(done);
        point.mean = 4.0 * sum / static_cast<double>(done) / points_;
        // The band lies around pi, not around the mean, and is half as wide after four times the
        // runs; it is clipped to 0 ... 4, the range an estimate can take.
        const double half = reach / std::sqrt(static_cast<double>(done));
        point.low = std::max(0.0, pi - half);
        point.high = std::min(4.0, pi + half);
        points.push_back(point);
    }
    return points;
}

Histogram ExperimentStatistics::histogram(std::size_t maxBins) const
{
    // The width is found by dividing by maxBins - 1, so 1 would divide by zero.
    maxBins = std::max<std::size_t>(maxBins, 2);
    // Covers the middle 99.9 % of the expected counts, then widens to every count seen, so that
    // each run has a bin below.
    std::int64_t low = insideCountQuantile(points_, 0.0005);
    std::int64_t high = insideCountQuantile(points_, 0.9995);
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
    // With counts 7832 ... 7882 and 11 bins allowed, 51 values over 10 bins give a width of 6; the
    // first bin moves down to 7830 and 9 bins reach the top.
    std::int64_t width = std::max<std::int64_t>(1, binsFor(high - low + 1, fewer));
    std::int64_t first = low / width * width;
    if (first + binsFor(high - first + 1, width) * width > lattice) {
        // The bins would run past N: line them up to end at N instead.
        first = points_ - binsFor(points_ - low + 1, width) * width + 1;
        if (first < 0) {
            // They span the whole lattice: a width that divides it.
            width = std::max<std::int64_t>(1, binsFor(lattice, static_cast<std::int64_t>(maxBins)));
            // Ends at the latest at the lattice itself, as a single bin. For N = 9 and 4 bins, the
            // 10 values start at width 3 and settle at 5, giving 2 bins.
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
        // Half a count on either side makes neighbouring bins meet: for N = 100, counts 78 ... 79
        // span 3.1 to 3.18, where the bin from 80 begins.
        bin.low = std::max(0.0, 4.0 * (static_cast<double>(from) - 0.5) / points_);
        bin.high = std::min(4.0, 4.0 * (static_cast<double>(to) + 0.5) / points_);
    }
    // The index stays in range because first is at most the smallest count and the last bin
    // reaches at least the largest.
    for (const std::int32_t inside : inside_)
        ++histogram.bins[static_cast<std::size_t>((inside - first) / width)].runs;
    return histogram;
}

// The statistics of an experiment: many runs of the same number of points N, each kept as its
// count inside alone (one value a run, whatever N is). From those: the per-run results, the
// summary (mean, spread, the share of runs in the band and of runs whose own interval holds pi,
// and tests of all of it against theory), the running mean against the funnel theory gives it,
// and a histogram of the estimates with the counts that Binomial(N, pi/4) expects.
#pragma once

#include "BinomialBand.h"
#include "RunWay.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The histogram's bins in the window, and those its chi-square test starts from.
inline constexpr std::size_t experimentHistogramBins = 40;

// A statistic of the runs and its two-sided p-value: the chance of one at least as far out,
// were the runs independent runs of N points each a count of Binomial(N, pi/4).
struct TheoryTest {
    double statistic = 0;
    double pValue = 1;
    // Of a chi-square statistic; 0 for a normal one.
    std::int64_t degrees = 0;
};

struct ExperimentSummary {
    // How the runs were drawn, and the independent runs' seed.
    RunWay way = RunWay::restarting;
    std::optional<std::uint64_t> seed;
    std::int64_t runs = 0;
    std::int32_t points = 0;
    // The mean of the estimates 4 k / N.
    double mean = 0;
    // Their standard deviation (with M - 1) and the standard error of the mean: none for one run.
    std::optional<double> standardDeviation;
    std::optional<double> standardError;
    // What theory expects of the standard deviation: 4 * sqrt(p (1 - p) / N).
    double expectedStandardDeviation = 0;
    double meanMinusPi = 0;
    // The band where at least 95 % of runs of N points end, how many runs ended in it, the share
    // theory expects (the band's exact coverage) and the standard error of the share,
    // sqrt(c (1 - c) / M) for that share c.
    CountBand band;
    std::int64_t runsInBand = 0;
    double expectedShareInBand = 0;
    double shareInBandError = 0;
    // The runs whose own 95 % interval (Wilson's) holds pi, and the share theory expects.
    std::int64_t runsHoldingPi = 0;
    double expectedShareHoldingPi = 0;
    // (mean - pi) / (sigma / sqrt(M)) against the standard normal, sigma the expected deviation.
    TheoryTest meanTest;
    // (M - 1) s^2 / sigma^2 against chi-square with M - 1 degrees of freedom; none for one run.
    std::optional<TheoryTest> varianceTest;
    // Sum (observed - expected)^2 / expected over the histogram's bins, the outer ones holding
    // the tails, neighbours merged until each expects at least five runs; degrees of freedom one
    // fewer than the merged bins; none where fewer than two remain.
    std::optional<TheoryTest> histogramTest;
    // The correlation of each run's estimate with the next one's, which independent runs keep
    // within +- 2 / sqrt(M) about 95 % of the time; none for fewer than three runs or no spread.
    std::optional<double> lagOneCorrelation;
    std::int32_t smallestInside = 0;
    std::int32_t largestInside = 0;
    std::int64_t totalPoints = 0;
};

struct RunningMeanPoint {
    std::int64_t runs = 0;
    double mean = 0;
    // Where 95 % of means of `runs` runs lie: pi -/+ 1.96 sigma / sqrt(runs), sigma the expected
    // standard deviation of one estimate, within 0 .. 4 where every estimate lies.
    double low = 0;
    double high = 0;
};

struct HistogramBin {
    // The counts inside it holds, from first to last, both included.
    std::int32_t firstInside = 0;
    std::int32_t lastInside = 0;
    std::int64_t runs = 0;
    // The number of runs Binomial(N, pi/4) expects in it, of as many runs as were made.
    double expectedRuns = 0;
    // Its edges as estimates: halfway between its outer lattice values and their neighbours,
    // within 0 .. 4.
    double low = 0;
    double high = 0;
};

struct Histogram {
    // Every bin holds this many values of the lattice 4 k / N.
    std::int32_t valuesPerBin = 1;
    std::vector<HistogramBin> bins;
};

class ExperimentStatistics {
public:
    // Runs of `points` points (at least 1).
    explicit ExperimentStatistics(std::int32_t points);

    void add(std::int32_t inside);
    // How the runs are drawn, named in the summary: restarting unless told.
    void setWay(RunWay way, std::optional<std::uint64_t> seed = std::nullopt)
    {
        way_ = way;
        seed_ = seed;
    }
    void reserve(std::size_t runs) { inside_.reserve(runs); }

    std::int32_t points() const { return points_; }
    std::int64_t runs() const { return static_cast<std::int64_t>(inside_.size()); }
    std::span<const std::int32_t> insideCounts() const { return inside_; }
    const CountBand &band() const { return band_; }

    // None before the first run. Its tests go over every run.
    std::optional<ExperimentSummary> summary() const;

    // The running mean after 1, 2, ... runs, at no more than `maxPoints` (at least 2) numbers of
    // runs spread evenly, always with the last.
    std::vector<RunningMeanPoint> runningMean(std::size_t maxPoints) const;

    // The estimates in no more than `maxBins` (at least 2) bins of equal numbers of lattice
    // values, covering every run and the central 99.9 % of Binomial(N, pi/4); bins line up on
    // multiples of their width from 0 (or end at N), so they stay put as runs arrive.
    Histogram histogram(std::size_t maxBins) const;

private:
    std::int32_t points_;
    RunWay way_ = RunWay::restarting;
    std::optional<std::uint64_t> seed_;
    CountBand band_;
    std::vector<std::int32_t> inside_;
    std::int64_t insideSum_ = 0;
    std::int64_t runsInBand_ = 0;
    CountBand holdingPi_;
    std::int64_t runsHoldingPi_ = 0;
    std::int32_t smallest_ = 0;
    std::int32_t largest_ = 0;
};

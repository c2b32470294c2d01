// The convergence curves: where they are sampled, that k(n) is the exact count of the points
// the run drew, that a curve ends on the run's result lines, and the band of 95 % of runs.
#include "BinomialBand.h"
#include "ConvergenceSampling.h"
#include "ConvergenceTable.h"
#include "ConvergenceTracking.h"
#include "Conversions.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "RunResult.h"

#include "RecordingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr std::int32_t largestCount = std::numeric_limits<std::int32_t>::max();

TEST(SamplingGrid, EveryCountUpToAThousandThenAtLeastTwoHundredADecade)
{
    const auto grid = convergence::samplingGrid();
    ASSERT_GE(grid.size(), 1000u);
    for (std::int32_t n = 1; n <= 1000; ++n)
        EXPECT_EQ(grid[static_cast<std::size_t>(n - 1)], n);
    EXPECT_TRUE(std::is_sorted(grid.begin(), grid.end()));
    EXPECT_EQ(std::adjacent_find(grid.begin(), grid.end()), grid.end()) << "a value twice";
    EXPECT_LE(grid.back(), largestCount);
    for (std::int64_t decade = 1000; decade * 10 <= largestCount; decade *= 10) {
        const auto inDecade = std::count_if(grid.begin(), grid.end(), [&](std::int32_t n) {
            return n > decade && n <= decade * 10;
        });
        EXPECT_GE(inDecade, 200) << "above " << decade;
    }
    // Evenly spaced on the logarithmic axis: neighbours a constant ratio apart, to rounding.
    const double ratio = std::pow(10.0, 1.0 / 200);
    for (std::size_t i = 1001; i < grid.size(); ++i)
        EXPECT_NEAR(static_cast<double>(grid[i]) / grid[i - 1], ratio, 1.0 / grid[i - 1]) << i;
}

TEST(SamplingGrid, LiesFarFromTheHalfwayPointsOfItsRounding)
{
    // Computed afresh in extended precision: double and x87 arithmetic round every value alike
    // only if none lies within a few units in the last place of a halfway point.
    const auto grid = convergence::samplingGrid();
    for (std::size_t i = 1000; i < grid.size(); ++i) {
        const long double exact =
            1000.0L * std::pow(10.0L, static_cast<long double>(i - 999) / 200.0L);
        EXPECT_EQ(grid[i], std::llround(exact)) << i;
        const long double fraction = exact - std::floor(exact);
        EXPECT_GT(std::fabs(fraction - 0.5L) / exact, 1e-13L) << i;
    }
}

TEST(SampledCounts, EndWithTheRunsCountAndStayAFewThousand)
{
    const auto grid = convergence::samplingGrid();
    for (const std::int32_t points : {1, 2, 999, 1000, 1001, 1012, 123456, 1000000, largestCount}) {
        const std::vector<std::int32_t> counts = convergence::sampledCounts(points);
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.back(), points);
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
        EXPECT_EQ(std::adjacent_find(counts.begin(), counts.end()), counts.end()) << points;
        // The grid's values below the count, the same for every run of any count.
        EXPECT_TRUE(std::equal(counts.begin(), counts.end() - 1, grid.begin())) << points;
        EXPECT_EQ(counts.size() - 1, convergence::gridValuesBelow(points));
        EXPECT_LE(counts.size(), 3000u) << points;
    }
    EXPECT_EQ(convergence::sampledCounts(1), std::vector<std::int32_t>{1});
}

// A run through the recorder, with every point the window saw.
struct TrackedRun {
    RecordingWindow window;
    ConvergenceRecorder recorder;

    explicit TrackedRun(const std::string &count) : window(count)
    {
        runEstimationTracked(window, recorder);
    }
};

class KAtTheSampledCounts : public testing::TestWithParam<const char *> {};

TEST_P(KAtTheSampledCounts, AreTheCountsOfThePointsDrawn)
{
    const TrackedRun run(GetParam());
    ASSERT_EQ(run.recorder.curves().size(), 1u);
    const ConvergenceCurve &curve = run.recorder.curves().front();
    const std::int32_t points = StrToInt(GetParam());
    EXPECT_EQ(curve.points, points);
    EXPECT_EQ(curve.run, 1);
    EXPECT_FALSE(curve.cutShort);
    const std::vector<std::int32_t> counts = convergence::sampledCounts(points);
    ASSERT_EQ(curve.inside.size(), counts.size());
    ASSERT_EQ(run.window.points.size(), static_cast<std::size_t>(points));
    // Counted from the points' coordinates, not from their colours.
    std::int32_t inside = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < run.window.points.size(); ++i) {
        const RecordedPoint &point = run.window.points[i];
        inside += point.x * point.x + point.y * point.y <= 1.0;
        if (static_cast<std::int32_t>(i + 1) == counts[next]) {
            EXPECT_EQ(curve.inside[next], inside) << "n = " << counts[next];
            ++next;
        }
    }
    EXPECT_EQ(next, counts.size());
}

INSTANTIATE_TEST_SUITE_P(Runs, KAtTheSampledCounts, testing::Values("10000", "1000000"));

// The last row of a curve against the run's three result lines.
void expectLastRowMatchesTheLines(const ConvergenceCurve &curve,
                                  const std::vector<std::string> &lines)
{
    ASSERT_EQ(lines.size(), 3u);
    BandCache bands;
    std::string rows;
    appendConvergenceRows(rows, curve, bands);
    ASSERT_FALSE(rows.empty());
    const std::string last = rows.substr(rows.rfind('\n', rows.size() - 2) + 1);
    const std::string expected = std::to_string(curve.run) + ',' + std::to_string(curve.points) +
        ',' + lines[0].substr(std::string(insideCountPrefix).size()) + ',' +
        lines[1].substr(std::string(areaPrefix).size()) + ',' +
        lines[2].substr(std::string(errorPrefix).size()) + ',';
    EXPECT_EQ(last.substr(0, expected.size()), expected);
}

TEST(ConvergenceCurve, EndsOnTheRunsResultLines)
{
    for (const char *count : {"1", "7", "1000", "1001", "54321"}) {
        const TrackedRun run(count);
        ASSERT_EQ(run.recorder.curves().size(), 1u);
        expectLastRowMatchesTheLines(run.recorder.curves().front(), run.window.lines);
    }
}

TEST(ConvergenceCurve, ARunOfOnePointHasOneValue)
{
    const TrackedRun run("1");
    const ConvergenceCurve &curve = run.recorder.curves().front();
    ASSERT_EQ(curve.inside.size(), 1u);
    EXPECT_EQ(curve.inside[0], run.window.points[0].colour == insideColour ? 1 : 0);
}

TEST(ConvergenceCurve, ANestedRunHasACurveOfItsOwn)
{
    RecordingWindow window("5000");
    ConvergenceRecorder recorder;
    std::vector<std::string> nestedLines;
    int passes = 0;
    // A click on Run handled in the outer run's third event pass.
    window.onEventPass = [&] {
        if (++passes != 3)
            return;
        RecordingWindow nested("2500");
        runEstimationTracked(nested, recorder);
        nestedLines = nested.lines;
    };
    runEstimationTracked(window, recorder);

    ASSERT_EQ(recorder.curves().size(), 2u);
    const ConvergenceCurve &inner = recorder.curves()[0];
    const ConvergenceCurve &outer = recorder.curves()[1];
    EXPECT_EQ(inner.run, 2) << "the nested run began second and ended first";
    EXPECT_EQ(inner.points, 2500);
    EXPECT_EQ(outer.run, 1);
    EXPECT_EQ(outer.points, 5000);
    EXPECT_EQ(outer.inside.size(), convergence::sampledCounts(5000).size());
    expectLastRowMatchesTheLines(inner, nestedLines);
    expectLastRowMatchesTheLines(outer, window.lines);
    // The outer run's count went on from where it stood: its points before the nested run and
    // after it, all of them in the window's series, which the nested run did not clear here.
    std::int32_t inside = 0;
    for (const RecordedPoint &point : window.points)
        inside += point.colour == insideColour;
    EXPECT_EQ(outer.inside.back(), inside);
}

TEST(ConvergenceCurve, ARunStoppedByAFailureKeepsItsCurveMarkedCutShort)
{
    struct Failure {};
    RecordingWindow window("100000");
    int passes = 0;
    window.onEventPass = [&] {
        if (++passes == 31) // after point 3001
            throw Failure{};
    };
    ConvergenceRecorder recorder;
    EXPECT_THROW(runEstimationTracked(window, recorder), Failure);
    EXPECT_EQ(recorder.openRuns(), 0u);
    ASSERT_EQ(recorder.curves().size(), 1u);
    const ConvergenceCurve &curve = recorder.curves().front();
    EXPECT_TRUE(curve.cutShort);
    const std::vector<std::int32_t> counts = convergence::sampledCounts(100000);
    ASSERT_LT(curve.inside.size(), counts.size());
    EXPECT_LE(counts[curve.inside.size() - 1], 3001);
    EXPECT_GT(counts[curve.inside.size()], 3001) << "every sample reached is kept";
    // And where it stopped, past the last sample.
    EXPECT_EQ(curve.stoppedAt, 3001);
    std::int32_t inside = 0;
    for (const RecordedPoint &point : window.points)
        inside += point.colour == insideColour;
    EXPECT_EQ(curve.insideAtStop, inside);

    // The next run is whole again.
    RecordingWindow next("1000");
    runEstimationTracked(next, recorder);
    EXPECT_FALSE(recorder.curves().back().cutShort);
    EXPECT_EQ(recorder.curves().back().run, 2);
}

TEST(ConvergenceCurve, ARefusedCountAddsNone)
{
    ConvergenceRecorder recorder;
    for (const char *count : {"0", "-3", "abc", ""}) {
        RecordingWindow window(count);
        EXPECT_THROW(runEstimationTracked(window, recorder), Exception);
    }
    // A window that has no room for the points refuses the count where it first hears of it.
    struct NoRoom : RecordingWindow {
        using RecordingWindow::RecordingWindow;
        void setProgressMax(std::int32_t) override { throw Exception("no room"); }
    };
    NoRoom full("1000");
    EXPECT_THROW(runEstimationTracked(full, recorder), Exception);
    EXPECT_TRUE(recorder.curves().empty());
    EXPECT_EQ(recorder.runsBegun(), 0);
    EXPECT_EQ(recorder.openRuns(), 0u);
}

TEST(ConvergenceRecorder, KeepsTheLatestRunsAndHandsOnEvery)
{
    ConvergenceRecorder recorder(20);
    std::vector<std::int64_t> handedOn;
    recorder.onRunEnded([&](const ConvergenceCurve &curve) { handedOn.push_back(curve.run); });
    for (int i = 0; i < 25; ++i) {
        RecordingWindow window("10");
        runEstimationTracked(window, recorder);
    }
    ASSERT_EQ(recorder.curves().size(), 20u);
    EXPECT_EQ(recorder.curves().front().run, 6);
    EXPECT_EQ(recorder.curves().back().run, 25);
    EXPECT_EQ(handedOn.size(), 25u);
}

// Points counted a block at once, looked at or with the block's count inside given, make the
// curves that the same points counted one by one make: blocks that end before, at and after a
// sample, a run's last point inside a block (the points after it count for the run it
// interrupted), and points with no run open.
TEST(ConvergenceRecorder, CountsABlockAtOnceAsPointByPoint)
{
    std::mt19937 random(11);
    std::vector<bool> inside(30000);
    for (std::size_t i = 0; i < inside.size(); ++i)
        inside[i] = random() % 4 != 0;
    for (const int block : {1, 2, 7, 99, 100, 101, 1000, 4999}) {
        SCOPED_TRACE(block);
        ConvergenceRecorder oneByOne(10);
        ConvergenceRecorder atOnce(10);
        ConvergenceRecorder counted(10);
        std::size_t next = 0;
        const auto feed = [&](int count) {
            for (int i = 0; i < count; ++i)
                oneByOne.addPoint(inside[next + static_cast<std::size_t>(i)]);
            for (int first = 0; first < count; first += block) {
                const int length = std::min(block, count - first);
                const auto isInside = [&](int i) {
                    return inside[next + static_cast<std::size_t>(first + i)];
                };
                atOnce.addPoints(length, isInside);
                std::int32_t insideCount = 0;
                for (int i = 0; i < length; ++i)
                    insideCount += isInside(i);
                counted.addPoints(length, insideCount, isInside);
            }
            next += static_cast<std::size_t>(count);
        };
        const auto begin = [&](std::int32_t points) {
            oneByOne.beginRun(points);
            atOnce.beginRun(points);
            counted.beginRun(points);
        };
        feed(50);
        begin(20000);
        feed(2500);
        // A run begun inside the other, ended inside a block, and the other going on.
        begin(1234);
        feed(1500);
        feed(17734);
        begin(3000);
        feed(1000);
        ASSERT_EQ(oneByOne.openRuns(), 1u);
        ASSERT_EQ(atOnce.openRuns(), 1u);
        EXPECT_EQ(atOnce.openCurve(0).inside, oneByOne.openCurve(0).inside);
        ASSERT_EQ(atOnce.curves().size(), 2u);
        ASSERT_EQ(oneByOne.curves().size(), 2u);
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_EQ(atOnce.curves()[c].run, oneByOne.curves()[c].run);
            EXPECT_EQ(atOnce.curves()[c].inside, oneByOne.curves()[c].inside) << c;
        }
        EXPECT_EQ(counted.openCurve(0).inside, oneByOne.openCurve(0).inside);
        ASSERT_EQ(counted.curves().size(), 2u);
        for (std::size_t c = 0; c < 2; ++c)
            EXPECT_EQ(counted.curves()[c].inside, oneByOne.curves()[c].inside) << c;
        EXPECT_EQ(oneByOne.curves()[0].points, 1234);
    }
}

// P(K = k) for K of Binomial(n, p), summed in extended precision.
std::vector<long double> binomialProbabilities(std::int32_t n)
{
    const long double p = insideChance;
    std::vector<long double> probabilities(static_cast<std::size_t>(n) + 1);
    for (std::int32_t k = 0; k <= n; ++k)
        probabilities[static_cast<std::size_t>(k)] =
            std::exp(std::lgamma(n + 1.0L) - std::lgamma(k + 1.0L) - std::lgamma(n - k + 1.0L) +
                     k * std::log(p) + (n - k) * std::log1p(-p));
    return probabilities;
}

TEST(InsideCountBand, IsWhereTheCumulativeSumPassesTwoAndAHalfAndNinetySevenAndAHalfPercent)
{
    for (const std::int32_t n : {1, 2, 10, 100, 1000}) {
        const std::vector<long double> probabilities = binomialProbabilities(n);
        long double sum = 0;
        std::int32_t low = -1;
        std::int32_t high = -1;
        for (std::int32_t k = 0; k <= n; ++k) {
            sum += probabilities[static_cast<std::size_t>(k)];
            if (low < 0 && sum >= 0.025L)
                low = k;
            if (high < 0 && sum >= 0.975L)
                high = k;
        }
        const CountBand band = insideCountBand(n);
        EXPECT_EQ(band.low, low) << "n = " << n;
        EXPECT_EQ(band.high, high) << "n = " << n;
    }
}

TEST(InsideCountBand, LeavesAtMostTwoAndAHalfPercentOnEitherSideAndIsNarrowest)
{
    // Against Boost.Math's distribution functions, for counts too large to sum by hand.
    for (const std::int32_t n : {1, 2, 10, 100, 1000, 10000, 1000000, 123456789, largestCount}) {
        const CountBand band = insideCountBand(n);
        EXPECT_LE(insideCountAtMost(n, band.low - 1), 0.025) << n;
        EXPECT_GT(insideCountAtMost(n, band.low), 0.025) << n << ": could start a count higher";
        EXPECT_LE(insideCountAtLeast(n, band.high + 1), 0.025) << n;
        EXPECT_GT(insideCountAtLeast(n, band.high), 0.025) << n << ": could end a count lower";
        EXPECT_LE(band.low, band.high);
    }
}

TEST(ExpectedError, FallsWithTheSquareRootOfTheCount)
{
    // 100 * 4 * sqrt(p (1 - p) / n) / pi: a third of the error for ten times the points.
    EXPECT_NEAR(expectedErrorPercent(1), 52.2723, 1e-4);
    EXPECT_NEAR(expectedErrorPercent(1000000), 0.0522723, 1e-7);
    EXPECT_NEAR(expectedErrorPercent(10) / expectedErrorPercent(1000), 10.0, 1e-12);
}

TEST(BandCoverage, IsTheExactShareOfRunsInTheBandAndAtLeastNinetyFivePercent)
{
    // Summed by hand where that is cheap; the last rows the shares an independent computation gave.
    struct Case {
        std::int32_t n;
        double share;
        double within;
    };
    for (const Case &row :
         {Case{3, 0.990, 0.0005}, Case{37, 0.975, 0.0005}, Case{100, 0.962, 0.0005},
          Case{1000, 0.955, 0.0005}, Case{10000000, 0.950041, 0.0000005}}) {
        const double coverage = bandCoverage(row.n);
        EXPECT_NEAR(coverage, row.share, row.within) << "n = " << row.n;
        EXPECT_GE(coverage, 0.95) << "n = " << row.n;
        if (row.n > 100000)
            continue;
        const std::vector<long double> probabilities = binomialProbabilities(row.n);
        const CountBand band = insideCountBand(row.n);
        long double sum = 0;
        for (std::int32_t k = band.low; k <= band.high; ++k)
            sum += probabilities[static_cast<std::size_t>(k)];
        EXPECT_NEAR(coverage, static_cast<double>(sum), 1e-12) << "n = " << row.n;
    }
}

// The smallest |k - n p| whose counts as near hold the probability, as a share of n p in percent,
// found by walking outwards from the mean one count at a time.
double errorQuantileByHand(std::int32_t n, long double probability)
{
    const std::vector<long double> probabilities = binomialProbabilities(n);
    const long double mean = static_cast<long double>(insideChance) * n;
    std::vector<std::int32_t> counts(static_cast<std::size_t>(n) + 1);
    std::iota(counts.begin(), counts.end(), 0);
    std::sort(counts.begin(), counts.end(), [&](std::int32_t a, std::int32_t b) {
        return std::fabs(a - mean) < std::fabs(b - mean);
    });
    long double sum = 0;
    for (const std::int32_t k : counts) {
        sum += probabilities[static_cast<std::size_t>(k)];
        if (sum >= probability)
            return static_cast<double>(100 * std::fabs(k - mean) / mean);
    }
    return std::numeric_limits<double>::infinity();
}

TEST(ErrorQuantile, IsTheSizeOfErrorThatTheShareOfRunsStaysUnder)
{
    for (const std::int32_t n : {1, 2, 3, 4, 10, 37, 100, 999, 1000, 5000}) {
        for (const double probability : {0.5, 0.95}) {
            EXPECT_NEAR(errorQuantilePercent(n, probability), errorQuantileByHand(n, probability),
                        1e-9)
                << "n = " << n << ", probability " << probability;
        }
    }
    // One point: 4 is 27.3 % off and comes 78.5 % of the time; 0 is 100 % off.
    EXPECT_NEAR(errorQuantilePercent(1, 0.5), 100 * (4 - pi) / pi, 1e-9);
    EXPECT_DOUBLE_EQ(errorQuantilePercent(1, 0.95), 100.0);
    // For many points the normal's |Z| quantiles, 0.674 and 1.960, of the RMS error.
    for (const std::int32_t n : {10000000, largestCount}) {
        EXPECT_NEAR(errorQuantilePercent(n, 0.5) / expectedErrorPercent(n), 0.6745, 0.002) << n;
        EXPECT_NEAR(errorQuantilePercent(n, 0.95) / expectedErrorPercent(n), 1.9600, 0.002) << n;
    }
}

TEST(ConvergenceRows, HoldTheCountsEstimatesErrorsAndBandAsTheResultLinesWriteThem)
{
    ConvergenceCurve curve;
    curve.run = 3;
    curve.points = 4;
    curve.inside = {1, 1, 2, 3};
    BandCache bands;
    std::string rows;
    appendConvergenceRows(rows, curve, bands);
    // Band of n = 1, 2: every count; n = 3: 1 to 3; n = 4: 1 to 4 (P(K = 0) < 2.5 %).
    EXPECT_EQ(rows,
              "3,1,1,4.00000,27.32395,0.00000,4.00000\n"
              "3,2,1,2.00000,36.33802,0.00000,4.00000\n"
              "3,3,2,2.66667,15.11736,1.33333,4.00000\n"
              "3,4,3,3.00000,4.50704,1.00000,4.00000\n");

    curve.cutShort = true;
    curve.inside = {1, 1};
    rows.clear();
    appendConvergenceRows(rows, curve, bands);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2) << "a cut curve ends where it stopped";
}

} // namespace

// Independent runs: Random123's known answers for Philox4x32-10, the points and counts of runs
// against values computed apart from this code (a transcription of the published rounds in
// another language, checked against the same known answers, exact rational arithmetic for the
// coordinates), every form of the count giving the same bits, and a fixed seed's runs that obey
// the binomial law.
#include "PhiloxStream.h"
#include "ConvergenceRecorder.h"
#include "ConvergenceSampling.h"
#include "ConvergenceTracking.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "ExperimentStatistics.h"
#include "internal/PhiloxLanes.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// 2^64 - 1. Besides seeding known points and counts, it is the upper end of what seedFromText must
// accept: the text one higher, 18446744073709551616, has to throw.
constexpr std::uint64_t largestSeed = std::numeric_limits<std::uint64_t>::max();

TEST(Philox, GivesRandom123sKnownAnswers)
{
    struct Case {
        philox::Counter counter;
        philox::Key key;
        philox::Counter expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0}, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
        {{0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff},
         {0xffffffff, 0xffffffff},
         {0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}},
        {{0x243f6a88, 0x85a308d3, 0x13198a2e, 0x03707344},
         {0xa4093822, 0x299f31d0},
         {0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(philox::block(c.counter, c.key), c.expected);
        // The row form, with the counter in its first lane.
        philox::Words words;
        // The run number fills the counter's two middle words, low half first, and the fourth word
        // stays 0. lanes() takes no fourth word, so an answer whose counter has a nonzero one
        // can't be asked of it and is checked through block() alone.
        const std::uint64_t run = c.counter[1] | std::uint64_t(c.counter[2]) << 32;
        if (c.counter[3] == 0) {
            philox::lanes(c.key, run, c.counter[0], words);
            // Words are stored by word first and lane second, so one block is read down the first
            // index with the lane held fixed.
            EXPECT_EQ((philox::Counter{words.w[0][0], words.w[1][0], words.w[2][0], words.w[3][0]}),
                      c.expected);
        }
    }
}

TEST(Philox, RowsAreRandom123sBlocksOfConsecutiveCounters)
{
    const philox::Key key{0x9abcdef0, 0x12345678};
    // The second run has different high and low halves, so swapping or dropping either half would
    // change the blocks. With run 1 alone the high half is just 0.
    for (const std::uint64_t run : {std::uint64_t(1), std::uint64_t(0x123456789abcdef0)}) {
        philox::Words words;
        // Across the top of the counter's first word, where it wraps to 0.
        const std::uint32_t j0 = 0xfffffff8;
        philox::lanes(key, run, j0, words);
        for (int l = 0; l < philox::laneCount; ++l) {
            // The addition is unsigned 32-bit, so lanes 0 to 7 use 0xfffffff8 to 0xffffffff and
            // the next uses 0 with the same run. A row that carried the wrap into the run's words
            // would fail here.
            const philox::Counter expected =
                philox::block(PhiloxStream::counter(run, j0 + static_cast<std::uint32_t>(l)), key);
            EXPECT_EQ((philox::Counter{words.w[0][l], words.w[1][l], words.w[2][l], words.w[3][l]}),
                      expected)
                << "lane " << l;
        }
    }
}

TEST(PhiloxCoordinate, IsTheOddLatticeInsideTheOpenSquareSymmetricAboutZero)
{
    // With k the top 24 bits of the word, these values fit (2k + 1 - 2^24) / 2^24. k = 0 gives -1
    // + 2^-24, and k = 2^23, from 0x80000000, gives 2^-24. The numerator is odd and below 2^24 in
    // size, so a float holds it exactly and 0 and the edges -1 and 1 never occur.
    EXPECT_EQ(philox::coordinate(0), -1.0f + 0x1p-24f);
    EXPECT_EQ(philox::coordinate(0xffffffff), 1.0f - 0x1p-24f);
    EXPECT_EQ(philox::coordinate(0x80000000), 0x1p-24f);
    EXPECT_EQ(philox::coordinate(0x7fffffff), -0x1p-24f);
    // The low 8 bits do not count.
    EXPECT_EQ(philox::coordinate(0x12345600), philox::coordinate(0x123456ff));
    // Complementing the word turns k into 2^24 - 1 - k, which negates the numerator 2k + 1 - 2^24.
    // The equality is therefore exact and needs no tolerance.
    for (const std::uint32_t u : {0u, 1u << 8, 0x12345678u, 0x80000000u, 0xdeadbeefu})
        EXPECT_EQ(philox::coordinate(u), -philox::coordinate(~u));
}

// Points 0 ... 4 of runs 1 and 2 for the smallest and largest seeds, each coordinate as its
// odd numerator over 2^24.
struct KnownPoint {
    std::uint64_t seed;
    std::uint64_t run;
    int point;
    std::int32_t x;
    std::int32_t y;
    // Whether x^2 + y^2 is below 2^48 in numerators. Both are odd, so the sum leaves remainder 2
    // when divided by 8 and can't equal 2^48: no point lies on the circle itself.
    bool inside;
};

// One entry lies outside: -11403283 and 16430861 are about -0.680 and 0.979, whose squares add up
// to 1.42. The closest one inside is the first point of run 2 of seed 0, at about 0.994.
constexpr KnownPoint knownPoints[] = {
    {0, 1, 0, -2776693, 13911749, true},
    {0, 1, 1, -1619789, -15822199, true},
    {0, 1, 2, -2407887, 13206843, true},
    {0, 1, 3, 16259751, -3622235, true},
    {0, 1, 4, -13600479, 894165, true},
    {0, 2, 0, -5112615, -15925289, true},
    {0, 2, 1, 5658581, 7003847, true},
    {0, 2, 2, 9102463, -8630565, true},
    {0, 2, 3, 11401399, 5032987, true},
    {0, 2, 4, -11986107, -8050451, true},
    {largestSeed, 1, 0, 745075, 14799957, true},
    {largestSeed, 1, 1, -13061659, -8366157, true},
    {largestSeed, 1, 2, 1456513, 7790929, true},
    {largestSeed, 1, 3, -6214919, 14973523, true},
    {largestSeed, 1, 4, -11403283, 16430861, false},
    {largestSeed, 2, 0, -3882269, -3512979, true},
    {largestSeed, 2, 1, 5408059, -10150641, true},
    {largestSeed, 2, 2, -8972939, -5049493, true},
    {largestSeed, 2, 3, 4598481, 11031973, true},
    {largestSeed, 2, 4, 4174205, 8278929, true},
};

TEST(PhiloxStream, MakesTheFirstPointsOfRunsOneAndTwoAsComputedApart)
{
    for (const KnownPoint &known : knownPoints) {
        const PhiloxStream stream(known.seed);
        // From the run's start, and alone from the point's own place (odd places included).
        float all[10];
        stream.points(known.run, 0, 5, all);
        float one[2];
        std::uint64_t bit = 0;
        // The fourth argument receives x and y in turn, and the last a bit per point, lowest bit
        // first. With one point asked for, the returned count and the bit must agree.
        const std::int32_t inside = stream.points(known.run, known.point, 1, one, &bit);
        SCOPED_TRACE(testing::Message()
                     << "seed " << known.seed << " run " << known.run << " point " << known.point);
        // Numerators below 2^24 convert to float without rounding, and scaling by a power of two
        // is exact, so the coordinates are compared bit for bit in effect.
        EXPECT_EQ(all[2 * known.point], static_cast<float>(known.x) * 0x1p-24f);
        EXPECT_EQ(all[2 * known.point + 1], static_cast<float>(known.y) * 0x1p-24f);
        EXPECT_EQ(one[0], all[2 * known.point]);
        EXPECT_EQ(one[1], all[2 * known.point + 1]);
        EXPECT_EQ(inside, known.inside ? 1 : 0);
        EXPECT_EQ(bit, known.inside ? 1u : 0u);
    }
}

// Rows with the same seed and run are prefixes of one run. For seed 1, run 1, the counts 19, 20
// and 21 at 31, 32 and 33 points say that the last point of the first row of counters and the
// first point of the next are both inside.
struct KnownCount {
    std::uint64_t seed;
    std::uint64_t run;
    std::int32_t points;
    std::int32_t inside;
};

// Counts computed apart, across the ends of rows of counters (32 points) and of looks at the
// stop flag (4096), for runs beyond 2^32 and large seeds.
constexpr KnownCount knownCounts[] = {
    {1, 1, 1, 1},
    {1, 1, 2, 1},
    {1, 1, 31, 19},
    {1, 1, 32, 20},
    {1, 1, 33, 21},
    {1, 2, 999, 786},
    {1, 3, 100000, 78537},
    {largestSeed, (std::uint64_t(1) << 32) + 5, 4097, 3204},
    {12345678901234567890u, 7, 8191, 6416},
};

TEST(PhiloxStream, CountsAsComputedApartInEveryForm)
{
    for (const KnownCount &known : knownCounts) {
        const PhiloxStream stream(known.seed);
        SCOPED_TRACE(testing::Message() << "seed " << known.seed << " run " << known.run << ", "
                                        << known.points << " points");
        const InsideCount count = stream.countInside(known.run, known.points);
        EXPECT_EQ(count.points, known.points);
        EXPECT_EQ(count.inside, known.inside);
        for (const philox::Form form :
             {philox::Form::portable, philox::Form::avx2, philox::Form::avx512}) {
            // Forms this machine or build lacks are skipped, not failed, so a pass only vouches
            // for the forms that were present.
            if (!philox::hasForm(form))
                continue;
            EXPECT_EQ(
                philox::countInside(form, stream.key(), known.run, known.points, nullptr).inside,
                known.inside)
                << "form " << static_cast<int>(form);
        }
        // The points, whose bits agree with the count, in pieces that start anywhere.
        std::vector<float> xy(2 * static_cast<std::size_t>(known.points));
        std::int32_t inside = 0;
        // The step 37 is odd, so pieces start at even and odd points in turn and straddle the rows
        // of 32. The last piece is cut to what remains: 8191 points end with a piece of 14.
        for (std::int32_t first = 0; first < known.points; first += 37)
            inside += stream.points(known.run, first, std::min(37, known.points - first),
                                    xy.data() + 2 * first);
        EXPECT_EQ(inside, known.inside);
    }
}

TEST(PhiloxForms, CountTheSameAsThePortableFormForRunsOfEveryLength)
{
    const PhiloxStream stream(0x0123456789abcdefu);
    std::uint64_t run = 1;
    // Lengths around whole rows, pairs of rows and looks at the stop flag, runs on both sides of
    // 2^32.
    for (const std::int32_t points :
         {1, 2, 3, 31, 32, 33, 63, 64, 65, 95, 4095, 4096, 4097, 8193, 65536 + 17, 1000003}) {
        // Both runs have the same low 32 bits, so only the counter's third word tells them apart.
        // A form that lost the high half would count the wrong run.
        for (const std::uint64_t r : {run, run + (std::uint64_t(1) << 32)}) {
            const std::int32_t portable =
                philox::countInside(philox::Form::portable, stream.key(), r, points, nullptr)
                    .inside;
            for (const philox::Form form : {philox::Form::avx2, philox::Form::avx512}) {
                if (!philox::hasForm(form))
                    continue;
                EXPECT_EQ(philox::countInside(form, stream.key(), r, points, nullptr).inside,
                          portable)
                    << "form " << static_cast<int>(form) << ", run " << r << ", " << points
                    << " points";
            }
        }
        ++run;
    }
}

TEST(PhiloxStream, RefusesACountBelowOneAndStopsWhenAsked)
{
    const PhiloxStream stream(5);
    EXPECT_THROW(stream.countInside(1, 0), Exception);
    EXPECT_THROW(stream.countInside(1, -3), Exception);
    const std::atomic<bool> stop{true};
    // The flag is set before the call, yet how many points are counted before it is seen is left
    // open; the test only demands fewer than asked.
    const InsideCount cut = stream.countInside(1, 1000000, &stop);
    EXPECT_LT(cut.points, 1000000);
    // A cut count must still be the true count of the points it reports. This also needs at least
    // one point to have been counted, since countInside throws for 0.
    EXPECT_EQ(cut.inside, stream.countInside(1, cut.points).inside);
}

TEST(SeedText, TakesEveryWholeNumberOfSixtyFourBitsAndRefusesTheRest)
{
    EXPECT_EQ(seedFromText("0"), 0u);
    EXPECT_EQ(seedFromText(" 42\t"), 42u);
    EXPECT_EQ(seedFromText("18446744073709551615"), largestSeed);
    // Blanks are dropped around the number but not within it, signs are refused even on a value
    // that would fit, and a digit outside ASCII doesn't count as one.
    for (const char *text :
         {"", " ", "-1", "+1", "1e3", "0x10", "18446744073709551616", "4 2", "١"})
        EXPECT_THROW(seedFromText(text), Exception) << '"' << text << '"';
}

// 10,000 runs of 1000 points of seed 1: their estimates' spread is theory's, and their histogram
// follows Binomial(1000, pi/4). Fixed seed, so the result is the same on every machine.
TEST(PhiloxStream, RunsOfAFixedSeedFollowTheBinomialLaw)
{
    constexpr std::int32_t points = 1000;
    const PhiloxStream stream(1);
    ExperimentStatistics statistics(points);
    for (std::uint64_t run = 1; run <= 10000; ++run)
        statistics.add(stream.countInside(run, points).inside);
    const ExperimentSummary summary = *statistics.summary();
    // The spread of 10,000 runs has a relative sampling error of about 1 / sqrt(20000) = 0.007, so
    // 3% leaves roughly four times that.
    EXPECT_NEAR(*summary.standardDeviation / summary.expectedStandardDeviation, 1.0, 0.03);
    EXPECT_LT(std::abs(summary.meanMinusPi), 3 * *summary.standardError);

    // Pearson's chi-square over the histogram's bins, the thin tails merged until every bin
    // expects at least 5 runs.
    std::vector<double> observed;
    std::vector<double> expected;
    double pendingObserved = 0;
    double pendingExpected = 0;
    for (const HistogramBin &bin : statistics.histogram(60).bins) {
        pendingObserved += static_cast<double>(bin.runs);
        pendingExpected += bin.expectedRuns;
        // Bins are gathered from the low end until the sum expects 5 runs: expectations of 1, 3
        // and 4 become one bin of 8. Observed and expected must be closed together, or the two
        // vectors would no longer match by index.
        if (pendingExpected >= 5) {
            observed.push_back(pendingObserved);
            expected.push_back(pendingExpected);
            pendingObserved = pendingExpected = 0;
        }
    }
    // What is left at the high end expects fewer than 5 runs, so it joins the last closed bin and
    // no run drops out of the total.
    observed.back() += pendingObserved;
    expected.back() += pendingExpected;
    ASSERT_GE(observed.size(), 10u);
    double chiSquare = 0;
    for (std::size_t i = 0; i < observed.size(); ++i)
        chiSquare += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
    // One degree of freedom is lost because the totals agree. None is lost for the probability,
    // which is pi/4 by theory and not fitted to the runs.
    const boost::math::chi_squared law(static_cast<double>(observed.size() - 1));
    // The complement is the chance of a chi-square at least this large under the law, so a poor
    // fit makes it small.
    EXPECT_GT(boost::math::cdf(boost::math::complement(law, chiSquare)), 0.001)
        << "chi-square " << chiSquare << " over " << observed.size() << " bins";
}

TEST(IndependentCurves, AreTheRunsCountsAtTheSampledPointsForAnyNumberOfThreads)
{
    constexpr std::int32_t points = 50000;
    const PhiloxStream stream(42);
    const std::atomic<bool> stop{false};
    const std::vector<ConvergenceCurve> curves = independentCurves(stream, 3, 5, points, 1, stop);
    ASSERT_EQ(curves.size(), 5u);
    const auto grid = convergence::sampledCounts(points);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const ConvergenceCurve &curve = curves[i];
        EXPECT_EQ(curve.run, static_cast<std::int64_t>(3 + i));
        EXPECT_EQ(curve.points, points);
        EXPECT_FALSE(curve.cutShort);
        ASSERT_EQ(curve.inside.size(), grid.size());
        // Each sample is a prefix count, so it must equal a fresh count of the run's first grid[s]
        // points. That ties the curves to the forms checked above.
        for (std::size_t s = 0; s < grid.size(); ++s)
            EXPECT_EQ(curve.inside[s], stream.countInside(curve.run, grid[s]).inside);
    }
    // Five curves don't divide evenly among 2 or 3 threads, and 8 threads are more than there are
    // curves. The order and counts must still match the single-threaded result.
    for (const unsigned threads : {2u, 3u, 8u}) {
        const std::vector<ConvergenceCurve> again =
            independentCurves(stream, 3, 5, points, threads, stop);
        ASSERT_EQ(again.size(), curves.size());
        for (std::size_t i = 0; i < curves.size(); ++i)
            EXPECT_EQ(again[i].inside, curves[i].inside) << threads << " threads";
    }
    // With the flag set beforehand no curve is returned at all, not even one marked cutShort.
    const std::atomic<bool> stopped{true};
    EXPECT_TRUE(independentCurves(stream, 1, 4, points, 2, stopped).empty());
}

} // namespace

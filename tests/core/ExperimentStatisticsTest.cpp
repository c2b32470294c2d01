// The statistics of many runs of N points: the summary and the running mean against a plain
// computation of their own, and the histogram's bins on the lattice of estimates 4 k / N with the
// counts Binomial(N, pi/4) expects in them.
#include "ExperimentStatistics.h"
#include "ExperimentTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

constexpr long double pi = 3.141592653589793238462643383279L;

// Counts inside spread about N pi / 4 by a small generator of the test's own.
std::vector<std::int32_t> someCounts(std::int32_t points, std::size_t runs)
{
    std::vector<std::int32_t> counts;
    // The fixed seed makes the same arguments yield the same counts each time. It must not be
    // zero, because the shifts and exclusive ors below would then stay at zero.
    std::uint64_t state = 88172645463325252u;
    // Three standard deviations of a binomial count, 0.1686 being about pi/4 * (1 - pi/4). For
    // 1000 points that is about 39, so the counts lie between 746 and 824.
    const double spread = 3 * std::sqrt(points * 0.1686);
    for (std::size_t i = 0; i < runs; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double offset = (static_cast<double>(state % 2001) / 1000.0 - 1.0) * spread;
        // The limits matter for small sizes: with one point the rounded value can be 2, which is
        // cut to 1.
        counts.push_back(std::clamp(
            static_cast<std::int32_t>(std::lround(points * 0.7853981 + offset)), 0, points));
    }
    return counts;
}

// Runs are added in the order of counts, which the running mean depends on.
ExperimentStatistics statisticsOf(std::int32_t points, const std::vector<std::int32_t> &counts)
{
    ExperimentStatistics statistics(points);
    for (const std::int32_t inside : counts)
        statistics.add(inside);
    return statistics;
}

TEST(ExperimentSummary, AgreesWithAPlainComputation)
{
    for (const std::int32_t points : {1, 3, 1000, 1000000}) {
        const std::vector<std::int32_t> counts = someCounts(points, 500);
        const auto summary = statisticsOf(points, counts).summary();
        ASSERT_TRUE(summary);
        // The plain computation takes two passes, first the mean and then the squared distances
        // from it, in long double to keep its own rounding small.
        long double sum = 0;
        for (const std::int32_t inside : counts)
            sum += 4.0L * inside / points;
        const long double mean = sum / counts.size();
        long double squares = 0;
        for (const std::int32_t inside : counts)
            squares += (4.0L * inside / points - mean) * (4.0L * inside / points - mean);
        // The divisor is one less than the number of runs, as for a sample measured about its own
        // mean. Divided by the root of the number of runs, this gives the standard error.
        const long double deviation = std::sqrt(squares / (counts.size() - 1));
        const CountBand band = insideCountBand(points);
        const auto inBand = std::count_if(counts.begin(), counts.end(), [&](std::int32_t k) {
            return k >= band.low && k <= band.high;
        });

        EXPECT_EQ(summary->runs, 500);
        EXPECT_EQ(summary->points, points);
        EXPECT_NEAR(summary->mean, static_cast<double>(mean), 1e-14);
        ASSERT_TRUE(summary->standardDeviation && summary->standardError);
        EXPECT_NEAR(*summary->standardDeviation, static_cast<double>(deviation), 1e-12);
        EXPECT_NEAR(*summary->standardError, static_cast<double>(deviation / std::sqrt(500.0L)),
                    1e-13);
        EXPECT_NEAR(summary->meanMinusPi, static_cast<double>(mean - pi), 1e-14);
        // The spread of 4 k / N for a binomial k: with 1000 points it is 4 * sqrt(0.16855 / 1000),
        // about 0.0519.
        EXPECT_NEAR(summary->expectedStandardDeviation,
                    static_cast<double>(4 * std::sqrt(pi / 4 * (1 - pi / 4) / points)), 1e-15);
        EXPECT_EQ(summary->runsInBand, inBand);
        EXPECT_EQ(summary->smallestInside, *std::min_element(counts.begin(), counts.end()));
        EXPECT_EQ(summary->largestInside, *std::max_element(counts.begin(), counts.end()));
        EXPECT_EQ(summary->totalPoints, 500LL * points);
    }
}

TEST(ExperimentSummary, OfOneRunHasNoSpreadAndOfNoneThereIsNone)
{
    ExperimentStatistics statistics(1000);
    EXPECT_FALSE(statistics.summary());
    statistics.add(788);
    const auto summary = statistics.summary();
    ASSERT_TRUE(summary);
    EXPECT_DOUBLE_EQ(summary->mean, 3.152);
    // One run has a mean, but its deviation would divide by 1 - 1 = 0, so both values are absent.
    // JSON writes that as null and the text form as none.
    EXPECT_FALSE(summary->standardDeviation);
    EXPECT_FALSE(summary->standardError);
    EXPECT_NE(summaryJson(*summary).find("\"standard_deviation\":null"), std::string::npos);
    EXPECT_NE(summaryText(*summary).find("standard deviation: none\n"), std::string::npos);
}

TEST(ExperimentTable, RowsAndSummaryFormsHoldTheSameFields)
{
    EXPECT_EQ(runResultCsvRow(1, 1000, 788), "1,1000,788,3.15200,0.33127\n");
    ExperimentStatistics statistics(1000);
    for (const std::int32_t inside : {788, 806, 793})
        statistics.add(inside);
    const ExperimentSummary summary = *statistics.summary();
    const std::vector<SummaryField> fields = summaryFields(summary);
    std::string header;
    std::string row;
    // Header and row are rebuilt from the field list, so a key, label or value that one of the
    // forms lacks or writes differently shows up here. JSON values are expected without quotes.
    for (const SummaryField &field : fields) {
        if (!header.empty()) {
            header += ',';
            row += ',';
        }
        header += field.key;
        row += field.value;
        const std::string json =
            std::string("\"").append(field.key).append("\":").append(field.value);
        EXPECT_NE(summaryJson(summary).find(json), std::string::npos) << field.key;
        const std::string line = std::string(field.label).append(": ").append(field.value) + '\n';
        EXPECT_NE(summaryText(summary).find(line), std::string::npos) << field.key;
    }
    EXPECT_EQ(summaryCsvHeader(), header + '\n');
    EXPECT_EQ(summaryCsvRow(summary), row + '\n');
    // The mean of 788, 806 and 793 of 1000 points each, and the extremes as result lines.
    EXPECT_EQ(fields[2].value, "3.18266667");
    EXPECT_EQ(fields[12].value, "3.15200");
    EXPECT_EQ(fields[13].value, "3.22400");
}

TEST(RunningMean, FollowsThePrefixesOfTheRuns)
{
    const std::int32_t points = 1000;
    const std::vector<std::int32_t> counts = someCounts(points, 1000);
    const ExperimentStatistics statistics = statisticsOf(points, counts);
    // Limits below, equal to and above the number of runs.
    for (const std::size_t maxPoints : {2u, 7u, 1000u, 5000u}) {
        const std::vector<RunningMeanPoint> running = statistics.runningMean(maxPoints);
        ASSERT_FALSE(running.empty());
        // One point more than the limit is allowed, and the last point must cover all the runs.
        EXPECT_LE(running.size(), maxPoints + 1);
        EXPECT_EQ(running.back().runs, 1000);
        for (const RunningMeanPoint &point : running) {
            const auto m = static_cast<std::size_t>(point.runs);
            long double sum = 0;
            for (std::size_t i = 0; i < m; ++i)
                sum += 4.0L * counts[i] / points;
            const long double mean = sum / m;
            long double squares = 0;
            for (std::size_t i = 0; i < m; ++i)
                squares += (4.0L * counts[i] / points - mean) * (4.0L * counts[i] / points - mean);
            // Two standard errors on either side of the mean. With a single run the band shrinks
            // to the mean itself, which also avoids dividing by m - 1 = 0.
            const long double twoErrors = m > 1 ? 2 * std::sqrt(squares / (m - 1) / m) : 0;
            EXPECT_NEAR(point.mean, static_cast<double>(mean), 1e-12) << m;
            EXPECT_NEAR(point.low, static_cast<double>(mean - twoErrors), 1e-12) << m;
            EXPECT_NEAR(point.high, static_cast<double>(mean + twoErrors), 1e-12) << m;
        }
    }
}

// Every bin holds the same number of lattice values, the bins follow one another without gap
// inside 0 ... N, every run is in the bin of its count, and there are no more than asked for.
void expectBinsOnTheLattice(const ExperimentStatistics &statistics, std::size_t maxBins)
{
    const std::int32_t points = statistics.points();
    const Histogram histogram = statistics.histogram(maxBins);
    // Guards front() and back() below. A fatal assertion leaves only this function, so the caller
    // goes on with its next case.
    ASSERT_FALSE(histogram.bins.empty());
    EXPECT_LE(histogram.bins.size(), maxBins);
    EXPECT_GE(histogram.bins.front().firstInside, 0);
    EXPECT_LE(histogram.bins.back().lastInside, points);
    std::int64_t runs = 0;
    for (std::size_t b = 0; b < histogram.bins.size(); ++b) {
        const HistogramBin &bin = histogram.bins[b];
        EXPECT_EQ(bin.lastInside - bin.firstInside + 1, histogram.valuesPerBin) << b;
        if (b > 0) {
            EXPECT_EQ(bin.firstInside, histogram.bins[b - 1].lastInside + 1) << b;
        }
        // Edges lie half a lattice step outside the first and last count, so neighbours share an
        // edge and no estimate falls on one. With 10 points, counts 3 to 5 reach from 1.0 to 2.2.
        EXPECT_DOUBLE_EQ(bin.low, 4.0 * (bin.firstInside - 0.5) / points);
        EXPECT_DOUBLE_EQ(bin.high, 4.0 * (bin.lastInside + 0.5) / points);
        const auto inBin = std::count_if(
            statistics.insideCounts().begin(), statistics.insideCounts().end(),
            [&](std::int32_t k) { return k >= bin.firstInside && k <= bin.lastInside; });
        EXPECT_EQ(bin.runs, inBin) << b;
        runs += bin.runs;
    }
    // The bins do not overlap, so an equal total means that no run lies outside them.
    EXPECT_EQ(runs, statistics.runs()) << "every run in a bin";
}

TEST(Histogram, BinsLieOnTheLatticeOfEstimates)
{
    for (const std::int32_t points : {1, 3, 1000, 1000000}) {
        const std::vector<std::int32_t> counts = someCounts(points, 300);
        for (const std::size_t maxBins : {2u, 3u, 10u, 40u, 1000u}) {
            SCOPED_TRACE(testing::Message() << "N = " << points << ", at most " << maxBins);
            expectBinsOnTheLattice(statisticsOf(points, counts), maxBins);
        }
    }
}

TEST(Histogram, RunsAtBothEndsOfTheLatticeStillGetEqualBins)
{
    // Counts 0 and N: the bins must span the whole lattice, so their width divides N + 1.
    for (const std::int32_t points : {1, 3, 10, 1000, 1000000}) {
        // With 1000 points the width must divide 1001 = 7 * 11 * 13. At most 40 bins need a width
        // of at least 26, so 77 is the smallest that fits and gives 13 bins; limits of 2 or 3
        // leave one bin of 1001.
        for (const std::size_t maxBins : {2u, 3u, 40u}) {
            SCOPED_TRACE(testing::Message() << "N = " << points << ", at most " << maxBins);
            expectBinsOnTheLattice(statisticsOf(points, {0, points, points / 2}), maxBins);
        }
    }
    // N = 1: every estimate 0 or 4, one bin each.
    const Histogram coin = statisticsOf(1, {0, 1, 1}).histogram(40);
    ASSERT_EQ(coin.bins.size(), 2u);
    EXPECT_EQ(coin.bins[0].runs, 1);
    EXPECT_EQ(coin.bins[1].runs, 2);
    EXPECT_DOUBLE_EQ(coin.bins[0].low, -2.0);
    EXPECT_DOUBLE_EQ(coin.bins[1].high, 6.0);
}

TEST(Histogram, ExpectedRunsAreTheBinomialProbabilitiesOfTheirBins)
{
    const long double p = pi / 4;
    for (const std::int32_t points : {1, 2, 3, 10, 30, 100}) {
        const std::vector<std::int32_t> counts = someCounts(points, 250);
        for (const std::size_t maxBins : {3u, 10u, 40u}) {
            const Histogram histogram = statisticsOf(points, counts).histogram(maxBins);
            for (const HistogramBin &bin : histogram.bins) {
                // The chances of a bin's counts add up, and 250 runs expect 250 times the sum:
                // with one point, the bin of count 0 has 1 - pi/4 = 0.2146, so about 53.65 runs.
                long double chance = 0;
                for (std::int32_t k = bin.firstInside; k <= bin.lastInside; ++k) {
                    // For N = 3 and k = 2 the first loop gives 2/1 p * 3/2 p = 3 p^2 and the
                    // second multiplies by 1 - p once. Floating-point factors avoid the large
                    // integers of C(N, k); for k = 0 the first loop does nothing.
                    long double term = 1;
                    // C(N, k) p^k (1 - p)^(N - k), built up factor by factor.
                    for (std::int32_t i = 1; i <= k; ++i)
                        term *= static_cast<long double>(points - k + i) / i * p;
                    for (std::int32_t i = 0; i < points - k; ++i)
                        term *= 1 - p;
                    chance += term;
                }
                EXPECT_NEAR(bin.expectedRuns, static_cast<double>(250 * chance), 1e-9 * 250)
                    << "N = " << points << ", counts " << bin.firstInside << " to "
                    << bin.lastInside;
            }
        }
    }
}

} // namespace

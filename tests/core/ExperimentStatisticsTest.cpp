// The statistics of many runs of N points: the summary and the running mean against a plain
// computation of their own, and the histogram's bins on the lattice of estimates 4 k / N with the
// counts Binomial(N, pi/4) expects in them.
#include "ExperimentStatistics.h"
#include "ConfidenceInterval.h"
#include "ExperimentTable.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string_view>
#include <vector>

namespace {

// Long double, so the reference sums below carry more digits than the doubles they check on
// platforms where long double is wider. Results are narrowed to double only at the comparison.
constexpr long double pi = 3.141592653589793238462643383279L;

// Counts inside spread about N pi / 4 by a small generator of the test's own.
std::vector<std::int32_t> someCounts(std::int32_t points, std::size_t runs)
{
    std::vector<std::int32_t> counts;
    // A fixed nonzero start: the shifts and xors would turn a zero state into zero forever. Each
    // call restarts here, so the same arguments give the same counts, and for one N a shorter list
    // is a prefix of a longer one.
    std::uint64_t state = 88172645463325252u;
    // 0.1686 approximates pi/4 (1 - pi/4), the variance per point, so this is three standard
    // deviations of the count. For N = 1000 it is about 39, and the counts lie between 746 and
    // 824.
    const double spread = 3 * std::sqrt(points * 0.1686);
    for (std::size_t i = 0; i < runs; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The remainder 0 ... 2000 becomes a factor from -1 to 1, so counts are spread evenly over
        // the range and are not binomial. Their variance is about three times what theory expects,
        // which drives the variance test's p-value towards 0.
        const double offset = (static_cast<double>(state % 2001) / 1000.0 - 1.0) * spread;
        // Small N needs the clamp: for N = 1 the largest offset is about 1.23, and 0.785 + 1.23
        // rounds to 2, more points inside than were drawn.
        counts.push_back(std::clamp(
            static_cast<std::int32_t>(std::lround(points * 0.7853981 + offset)), 0, points));
    }
    return counts;
}

// Adds the counts in the order given. The running mean and the lag-one correlation depend on that
// order, so the tests can compare them with sums over the same vector.
ExperimentStatistics statisticsOf(std::int32_t points, const std::vector<std::int32_t> &counts)
{
    ExperimentStatistics statistics(points);
    for (const std::int32_t inside : counts)
        statistics.add(inside);
    return statistics;
}

TEST(ExperimentSummary, AgreesWithAPlainComputation)
{
    // N = 1 and N = 3 leave only two and four possible estimates, while a million points give a
    // lattice much finer than the spread.
    for (const std::int32_t points : {1, 3, 1000, 1000000}) {
        const std::vector<std::int32_t> counts = someCounts(points, 500);
        const auto summary = statisticsOf(points, counts).summary();
        ASSERT_TRUE(summary);
        long double sum = 0;
        for (const std::int32_t inside : counts)
            sum += 4.0L * inside / points;
        const long double mean = sum / counts.size();
        long double squares = 0;
        for (const std::int32_t inside : counts)
            squares += (4.0L * inside / points - mean) * (4.0L * inside / points - mean);
        // The divisor is M - 1, as the mean is estimated from the same runs. The standard error
        // below divides this deviation by sqrt(M), here sqrt(500).
        const long double deviation = std::sqrt(squares / (counts.size() - 1));
        // Both ends of the band belong to it, so a count equal to low or high is counted as
        // inside.
        const CountBand band = insideCountBand(points);
        const auto inBand = std::count_if(counts.begin(), counts.end(), [&](std::int32_t k) {
            return k >= band.low && k <= band.high;
        });

        EXPECT_EQ(summary->runs, 500);
        EXPECT_EQ(summary->points, points);
        // The tolerance is some 22 units in the last place of a double near 3, so the mean has to
        // be accumulated with almost no rounding loss over the 500 runs.
        EXPECT_NEAR(summary->mean, static_cast<double>(mean), 1e-14);
        // Both are optional and dereferenced next, so a missing one has to end the test here.
        ASSERT_TRUE(summary->standardDeviation && summary->standardError);
        EXPECT_NEAR(*summary->standardDeviation, static_cast<double>(deviation), 1e-12);
        EXPECT_NEAR(*summary->standardError, static_cast<double>(deviation / std::sqrt(500.0L)),
                    1e-13);
        EXPECT_NEAR(summary->meanMinusPi, static_cast<double>(mean - pi), 1e-14);
        // Theory's spread depends on N alone: an estimate is 4 k / N with k binomial, which gives
        // 4 sqrt(p (1 - p) / N) with p = pi/4. For N = 1000 that is about 0.0519.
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
    // One run of 788 in 1000 gives 4 * 788 / 1000 = 3.152. The divisor M - 1 would be zero, so the
    // deviation and the error stay empty instead of becoming 0 or NaN.
    statistics.add(788);
    const auto summary = statistics.summary();
    ASSERT_TRUE(summary);
    EXPECT_DOUBLE_EQ(summary->mean, 3.152);
    EXPECT_FALSE(summary->standardDeviation);
    EXPECT_FALSE(summary->standardError);
    // An empty optional has to stay visible in both forms: null keeps the JSON valid, and the text
    // line says none.
    EXPECT_NE(summaryJson(*summary).find("\"standard_deviation\":null"), std::string::npos);
    EXPECT_NE(summaryText(*summary).find("SD (divisor M - 1): none\n"), std::string::npos);
}

TEST(ExperimentTable, RowsAndSummaryFormsHoldTheSameFields)
{
    EXPECT_EQ(runResultCsvRow(1, 1000, 788), "1,1000,788,3.15200,0.33127\n");
    ExperimentStatistics statistics(1000);
    for (const std::int32_t inside : {788, 806, 793})
        statistics.add(inside);
    // Dereferenced without a check, as three runs have been added and only an experiment without
    // runs has no summary. This is a copy, so setWay further down does not change it.
    const ExperimentSummary summary = *statistics.summary();
    const std::vector<SummaryField> fields = summaryFields(summary);
    std::string header;
    std::string row;
    for (const SummaryField &field : fields) {
        // The header decides about the comma for both strings. The row cannot: its text may still
        // be empty after a field that has no number, and a separator would be lost.
        if (!header.empty()) {
            header += ',';
            row += ',';
        }
        header += field.key;
        row += field.value;
        // A field without a number (three runs make no histogram test) is null and "none"; a
        // name is quoted.
        const std::string value = field.quoted ? '"' + field.value + '"' : field.value;
        const std::string json = std::string("\"").append(field.key).append("\":").append(
            field.value.empty() ? "null" : value);
        // The key is searched together with its value, so a right number under a wrong key fails
        // too.
        EXPECT_NE(summaryJson(summary).find(json), std::string::npos) << field.key;
        const std::string line = std::string(field.label)
                                     .append(": ")
                                     .append(field.value.empty() ? "none" : field.value) +
            '\n';
        EXPECT_NE(summaryText(summary).find(line), std::string::npos) << field.key;
    }
    // The joined keys and values must match exactly, which fixes the order of the columns and
    // rules out a comma at the end.
    EXPECT_EQ(summaryCsvHeader(), header + '\n');
    EXPECT_EQ(summaryCsvRow(summary), row + '\n');
    // The mean of 788, 806 and 793 of 1000 points each, and the extremes as result lines.
    const auto value = [&](std::string_view key) {
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const SummaryField &f) { return f.key == key; });
        return field == fields.end() ? std::string("(no field)") : field->value;
    };
    // The three estimates are 3.152, 3.224 and 3.172. Their sum 9.548 divided by 3 is 3.18266667
    // at eight decimals, while the extremes are written with five, like a single result.
    EXPECT_EQ(value("mean"), "3.18266667");
    EXPECT_EQ(value("smallest"), "3.15200");
    EXPECT_EQ(value("largest"), "3.22400");
    EXPECT_EQ(value("lag_one_bound"), "1.1547") << "2 / sqrt(3)";
    EXPECT_EQ(value("way"), "restarting");
    EXPECT_EQ(value("seed"), "");
    // The largest 64-bit seed, 2^64 - 1. It is quoted in the JSON because many readers hold
    // numbers as doubles, which are exact only up to 2^53. The closing brace in the expected text
    // makes the seed the last field.
    statistics.setWay(RunWay::independent, 18446744073709551615u);
    EXPECT_NE(summaryJson(*statistics.summary())
                  .find(",\"way\":\"independent\",\"seed\":\"18446744073709551615\"}"),
              std::string::npos);
    EXPECT_NE(summaryText(*statistics.summary())
                  .find("runs drawn: independent\nseed: 18446744073709551615\n"),
              std::string::npos);
}

TEST(ExperimentTable, WritesPValuesToFourSignificantDigits)
{
    struct Case {
        double p;
        const char *text;
    };
    ExperimentSummary summary = *statisticsOf(1000, {788, 806, 793}).summary();
    // The cases sit around the change of notation: 0.00123456 stays fixed and rounds to 0.001235,
    // while 0.0009999996 is already in exponent form although it rounds to 1.000e-03. So the
    // choice follows the value before rounding. An exact zero is a bare 0.
    for (const Case &row :
         {Case{1.0, "1.000"}, Case{0.8412, "0.8412"}, Case{0.05, "0.05000"},
          Case{0.00123456, "0.001235"}, Case{0.0009999996, "1.000e-03"}, Case{2.5e-5, "2.500e-05"},
          Case{3.409e-68, "3.409e-68"}, Case{1e-300, "1.000e-300"}, Case{0.0, "0"}}) {
        // Only the p-value is replaced, which lets one summary reach values that its three runs
        // could not produce.
        summary.meanTest.pValue = row.p;
        const std::vector<SummaryField> fields = summaryFields(summary);
        const auto field = std::find_if(fields.begin(), fields.end(), [](const SummaryField &f) {
            return std::string_view(f.key) == "mean_p_value";
        });
        ASSERT_NE(field, fields.end());
        EXPECT_EQ(field->value, row.text) << row.p;
    }
}

TEST(RunningMean, FollowsThePrefixesOfTheRuns)
{
    const std::int32_t points = 1000;
    const std::vector<std::int32_t> counts = someCounts(points, 1000);
    const ExperimentStatistics statistics = statisticsOf(points, counts);
    // The limits run from far fewer points than runs to more points than runs, so both a thinned
    // curve and one with room for every run are checked.
    for (const std::size_t maxPoints : {2u, 7u, 1000u, 5000u}) {
        const std::vector<RunningMeanPoint> running = statistics.runningMean(maxPoints);
        ASSERT_FALSE(running.empty());
        // One point beyond the limit is allowed, as the curve has to end at the last run even
        // where an even thinning would miss it.
        EXPECT_LE(running.size(), maxPoints + 1);
        EXPECT_EQ(running.back().runs, 1000);
        for (const RunningMeanPoint &point : running) {
            // Each point says how many runs it covers, so its mean is recomputed from exactly that
            // prefix, wherever the thinning put it.
            const auto m = static_cast<std::size_t>(point.runs);
            long double sum = 0;
            for (std::size_t i = 0; i < m; ++i)
                sum += 4.0L * counts[i] / points;
            const long double mean = sum / m;
            // The funnel theory gives the mean of m runs, whatever the runs did.
            const long double half = 1.959963984540054L * 4 *
                std::sqrt(pi / 4 * (1 - pi / 4) / points) / std::sqrt(static_cast<long double>(m));
            EXPECT_NEAR(point.mean, static_cast<double>(mean), 1e-12) << m;
            EXPECT_NEAR(point.low, static_cast<double>(pi - half), 1e-12) << m;
            EXPECT_NEAR(point.high, static_cast<double>(pi + half), 1e-12) << m;
        }
    }
}

// Every bin holds the same number of lattice values, the bins follow one another without gap
// inside 0 ... N, every run is in the bin of its count, and there are no more than asked for.
void expectBinsOnTheLattice(const ExperimentStatistics &statistics, std::size_t maxBins)
{
    const std::int32_t points = statistics.points();
    const Histogram histogram = statistics.histogram(maxBins);
    ASSERT_FALSE(histogram.bins.empty());
    EXPECT_LE(histogram.bins.size(), maxBins);
    EXPECT_GE(histogram.bins.front().firstInside, 0);
    EXPECT_LE(histogram.bins.back().lastInside, points);
    std::int64_t runs = 0;
    for (std::size_t b = 0; b < histogram.bins.size(); ++b) {
        const HistogramBin &bin = histogram.bins[b];
        // Bins of unequal width would hold different numbers of possible estimates, and the
        // histogram would show peaks that come from the binning alone.
        EXPECT_EQ(bin.lastInside - bin.firstInside + 1, histogram.valuesPerBin) << b;
        if (b > 0) {
            EXPECT_EQ(bin.firstInside, histogram.bins[b - 1].lastInside + 1) << b;
        }
        // Edges lie half a lattice step outside the bin's counts, so no estimate falls on an edge
        // and neighbours share one. A bin holding only 788 of 1000 runs from 3.150 to 3.154. The
        // outermost edges are cut to 0 and 4.
        EXPECT_DOUBLE_EQ(bin.low, std::max(0.0, 4.0 * (bin.firstInside - 0.5) / points));
        EXPECT_DOUBLE_EQ(bin.high, std::min(4.0, 4.0 * (bin.lastInside + 0.5) / points));
        const auto inBin = std::count_if(
            statistics.insideCounts().begin(), statistics.insideCounts().end(),
            [&](std::int32_t k) { return k >= bin.firstInside && k <= bin.lastInside; });
        EXPECT_EQ(bin.runs, inBin) << b;
        runs += bin.runs;
    }
    // Together with the check of each bin this shows that no count lies outside the bins, which
    // the chi-square computed further down relies on.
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
        // With both ends occupied, few bin numbers are possible. N = 1000 has 1001 = 7 * 11 * 13
        // lattice values, so a limit of 40 allows at most 13 bins of 77 values, and limits of 2
        // and 3 leave a single bin.
        for (const std::size_t maxBins : {2u, 3u, 40u}) {
            SCOPED_TRACE(testing::Message() << "N = " << points << ", at most " << maxBins);
            expectBinsOnTheLattice(statisticsOf(points, {0, points, points / 2}), maxBins);
        }
    }
    // N = 1: every estimate 0 or 4, one bin each, inside 0 .. 4 where estimates lie.
    const Histogram coin = statisticsOf(1, {0, 1, 1}).histogram(40);
    ASSERT_EQ(coin.bins.size(), 2u);
    EXPECT_EQ(coin.bins[0].runs, 1);
    EXPECT_EQ(coin.bins[1].runs, 2);
    // The uncut edges would be -2, 2 and 6. The cut ones are 0, 2 and 4.
    EXPECT_DOUBLE_EQ(coin.bins[0].low, 0.0);
    EXPECT_DOUBLE_EQ(coin.bins[0].high, 2.0);
    EXPECT_DOUBLE_EQ(coin.bins[1].high, 4.0);
}

TEST(Histogram, ExpectedRunsAreTheBinomialProbabilitiesOfTheirBins)
{
    const long double p = pi / 4;
    for (const std::int32_t points : {1, 2, 3, 10, 30, 100}) {
        const std::vector<std::int32_t> counts = someCounts(points, 250);
        for (const std::size_t maxBins : {3u, 10u, 40u}) {
            const Histogram histogram = statisticsOf(points, counts).histogram(maxBins);
            for (const HistogramBin &bin : histogram.bins) {
                long double chance = 0;
                for (std::int32_t k = bin.firstInside; k <= bin.lastInside; ++k) {
                    // Starting at 1, k factors build C(N, k) p^k. For N = 3 and k = 2 they are 2/1
                    // p and 3/2 p, which make 3 p^2, and the loop after it adds the one factor 1 -
                    // p. Direct products are enough for N up to 100.
                    long double term = 1;
                    // C(N, k) p^k (1 - p)^(N - k), built up factor by factor.
                    for (std::int32_t i = 1; i <= k; ++i)
                        term *= static_cast<long double>(points - k + i) / i * p;
                    for (std::int32_t i = 0; i < points - k; ++i)
                        term *= 1 - p;
                    chance += term;
                }
                // A bin's expected runs cover its own counts only. The tails outside the histogram
                // are not added here, unlike in the chi-square test, where the outer bins take
                // them.
                EXPECT_NEAR(bin.expectedRuns, static_cast<double>(250 * chance), 1e-9 * 250)
                    << "N = " << points << ", counts " << bin.firstInside << " to "
                    << bin.lastInside;
            }
        }
    }
}

// The tests against theory, computed here from the counts alone: the normal and chi-square
// distributions from Boost.Math, the binomial's probabilities summed by hand.
struct TheoryByHand {
    long double z = 0;
    long double varianceRatio = 0;
    long double histogramChiSquare = 0;
    // One less than the number of merged groups, so it is -1 when no group reached five expected
    // runs and 0 when there is one. A test exists only from 1 up.
    std::int64_t histogramDegrees = 0;
    long double lagOne = 0;
};

long double binomialChance(std::int32_t n, std::int32_t k)
{
    const long double p = pi / 4;
    // Works with logarithms, as the factorials for N up to a million overflow and the powers
    // underflow. Only the final sum, the logarithm of a probability, is exponentiated.
    return std::exp(std::lgamma(n + 1.0L) - std::lgamma(k + 1.0L) - std::lgamma(n - k + 1.0L) +
                    k * std::log(p) + (n - k) * std::log1p(-p));
}

TheoryByHand theoryByHand(std::int32_t points, const std::vector<std::int32_t> &counts,
                          const Histogram &histogram)
{
    const long double m = counts.size();
    const long double sigma = 4 * std::sqrt(pi / 4 * (1 - pi / 4) / points);
    long double sum = 0;
    for (const std::int32_t k : counts)
        sum += 4.0L * k / points;
    const long double mean = sum / m;
    long double squares = 0;
    // Sums M - 1 products of neighbouring deviations against M squares, so even a perfect
    // alternation stays just short of -1: with 200 runs it is -199/200 = -0.995.
    long double lagged = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        squares += (4.0L * counts[i] / points - mean) * (4.0L * counts[i] / points - mean);
        if (i > 0)
            lagged += (4.0L * counts[i] / points - mean) * (4.0L * counts[i - 1] / points - mean);
    }
    TheoryByHand theory;
    theory.z = (mean - pi) / (sigma / std::sqrt(m));
    // The squares are measured against theory's variance, not the sample's. For independent runs
    // and large N this is close to chi-square with M - 1 degrees of freedom, so its expected size
    // is about M - 1.
    theory.varianceRatio = squares / (sigma * sigma);
    // Identical runs have no squares to divide by. The 0 only avoids the division, as the summary
    // reports no correlation in that case.
    theory.lagOne = squares > 0 ? lagged / squares : 0;
    // Every count's chance, the outer bins taking the tails; bins merged from the left until
    // they expect five runs, a remainder joining the last.
    std::vector<long double> seen, due;
    long double open = 0, openDue = 0;
    for (std::size_t b = 0; b < histogram.bins.size(); ++b) {
        const HistogramBin &bin = histogram.bins[b];
        // Extending the outer bins to 0 and N makes the expected runs add up to M, as the observed
        // ones do. Otherwise the two sides would be compared over different totals.
        const std::int32_t from = b == 0 ? 0 : bin.firstInside;
        const std::int32_t to = b + 1 == histogram.bins.size() ? points : bin.lastInside;
        for (std::int32_t k = from; k <= to; ++k)
            openDue += m * binomialChance(points, k);
        // The bin's own limits are enough for the observed runs, since every run lies in some bin.
        open += std::count_if(counts.begin(), counts.end(), [&](std::int32_t k) {
            return k >= bin.firstInside && k <= bin.lastInside;
        });
        if (openDue >= 5) {
            seen.push_back(open);
            due.push_back(openDue);
            open = openDue = 0;
        }
    }
    // Guards back() on empty vectors: four runs expect only four in total, so no group ever
    // closes.
    if (!seen.empty()) {
        seen.back() += open;
        due.back() += openDue;
    }
    for (std::size_t g = 0; g < seen.size(); ++g)
        theory.histogramChiSquare += (seen[g] - due[g]) * (seen[g] - due[g]) / due[g];
    theory.histogramDegrees = static_cast<std::int64_t>(seen.size()) - 1;
    return theory;
}

TEST(TheoryTests, AgreeWithAComputationOfTheirOwn)
{
    struct Case {
        const char *name;
        std::int32_t points;
        std::vector<std::int32_t> counts;
    };
    std::vector<std::int32_t> alternating;
    // Estimates 3.08 and 3.2 average 3.14, so the mean looks fine (z is about -0.43) while each
    // run contradicts the one before. Only a measure that sees the order can tell.
    for (int i = 0; i < 200; ++i)
        alternating.push_back(i % 2 == 0 ? 770 : 800);
    const std::vector<Case> cases = {
        {"spread about the mean, N = 10", 10, someCounts(10, 400)},
        {"spread about the mean, N = 1000", 1000, someCounts(1000, 1000)},
        {"spread about the mean, N = 10^6", 1000000, someCounts(1000000, 300)},
        {"a handful of runs", 30, {20, 25, 26, 22}},
        {"alternating high and low", 1000, alternating},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const ExperimentStatistics statistics = statisticsOf(row.points, row.counts);
        const ExperimentSummary summary = *statistics.summary();
        // The chi-square depends on where the bins lie, so the computation by hand gets the bins
        // of experimentHistogramBins. Another limit could merge into other groups and give other
        // degrees of freedom.
        const TheoryByHand theory =
            theoryByHand(row.points, row.counts, statistics.histogram(experimentHistogramBins));
        const boost::math::normal normal;
        EXPECT_NEAR(summary.meanTest.statistic, static_cast<double>(theory.z), 1e-9);
        // Two-sided: twice the lower tail at -|z|. Taking 1 - cdf(|z|) instead would lose the
        // digits of a small p-value.
        EXPECT_NEAR(summary.meanTest.pValue,
                    2 * boost::math::cdf(normal, -std::fabs(static_cast<double>(theory.z))), 1e-12);

        ASSERT_TRUE(summary.varianceTest);
        const double ratio = static_cast<double>(theory.varianceRatio);
        EXPECT_NEAR(summary.varianceTest->statistic, ratio, 1e-9 * ratio);
        EXPECT_EQ(summary.varianceTest->degrees, summary.runs - 1);
        const boost::math::chi_squared variance(static_cast<double>(summary.runs - 1));
        // Too little spread counts against the runs as much as too much, so the smaller tail is
        // doubled. complement gives the upper tail directly, and the cap at 1 catches rounding
        // when both tails are near one half.
        EXPECT_NEAR(summary.varianceTest->pValue,
                    std::min(1.0,
                             2 *
                                 std::min(boost::math::cdf(variance, ratio),
                                          boost::math::cdf(complement(variance, ratio)))),
                    1e-9);

        if (theory.histogramDegrees >= 1) {
            ASSERT_TRUE(summary.histogramTest);
            const double chiSquare = static_cast<double>(theory.histogramChiSquare);
            EXPECT_NEAR(summary.histogramTest->statistic, chiSquare, 1e-8 * (1 + chiSquare));
            EXPECT_EQ(summary.histogramTest->degrees, theory.histogramDegrees);
            const boost::math::chi_squared bins(static_cast<double>(theory.histogramDegrees));
            // Only the upper tail here: a large distance between seen and expected counts against
            // the runs, a small one does not.
            EXPECT_NEAR(summary.histogramTest->pValue,
                        boost::math::cdf(complement(bins, chiSquare)), 1e-9);
        } else {
            EXPECT_FALSE(summary.histogramTest);
        }

        // Every case has at least four runs that are not all equal, so the correlation has to be
        // there.
        ASSERT_TRUE(summary.lagOneCorrelation || row.counts.size() < 3);
        if (summary.lagOneCorrelation) {
            EXPECT_NEAR(*summary.lagOneCorrelation, static_cast<double>(theory.lagOne), 1e-12);
        }

        const double coverage = bandCoverage(row.points);
        EXPECT_DOUBLE_EQ(summary.expectedShareInBand, coverage);
        // The standard deviation of a share over M independent runs. With a coverage of 0.95 and
        // 1000 runs, for instance, it would be about 0.0069.
        EXPECT_NEAR(summary.shareInBandError,
                    std::sqrt(coverage * (1 - coverage) / static_cast<double>(summary.runs)),
                    1e-15);
        const CountBand holding = countsHoldingPi(row.points);
        // Asks each run's own interval whether it holds pi, which checks the summary's number
        // without using the range of counts from countsHoldingPi.
        EXPECT_EQ(summary.runsHoldingPi,
                  std::count_if(row.counts.begin(), row.counts.end(), [&](std::int32_t k) {
                      return wilsonInterval(k, row.points).holds(static_cast<double>(pi));
                  }));
        EXPECT_DOUBLE_EQ(summary.expectedShareHoldingPi, intervalCoverage(row.points));
        EXPECT_LE(holding.low, holding.high);
    }
}

TEST(TheoryTests, TellRunsThatAreAllTheSameFromIndependentOnes)
{
    // What runs drawn from the same start do: every run the same count.
    const ExperimentSummary same =
        *statisticsOf(1000, std::vector<std::int32_t>(500, 788)).summary();
    EXPECT_FALSE(same.lagOneCorrelation) << "no spread, no correlation";
    ASSERT_TRUE(same.varianceTest);
    // Exactly zero, not merely small: identical estimates must leave no rounding residue in the
    // sum of squares.
    EXPECT_EQ(same.varianceTest->statistic, 0.0);
    EXPECT_LT(same.varianceTest->pValue, 1e-100);
    ASSERT_TRUE(same.histogramTest);
    EXPECT_LT(same.histogramTest->pValue, 1e-100);

    // Counts drawn from the binomial itself pass: p-values far from 0.
    std::vector<std::int32_t> drawn;
    // The seed makes the engine's numbers repeatable, but the standard leaves the algorithm of
    // binomial_distribution open, so counts can differ between libraries. The limits below are
    // wide for that reason too.
    std::mt19937_64 engine(20250105);
    std::binomial_distribution<std::int32_t> binomial(1000, static_cast<double>(pi / 4));
    for (int i = 0; i < 2000; ++i)
        drawn.push_back(binomial(engine));
    const ExperimentSummary fair = *statisticsOf(1000, drawn).summary();
    EXPECT_GT(fair.meanTest.pValue, 0.001);
    EXPECT_GT(fair.varianceTest->pValue, 0.001);
    EXPECT_GT(fair.histogramTest->pValue, 0.001);
    // For independent runs the correlation scatters by about 1 / sqrt(M), so the limit is three
    // standard deviations, about 0.067 for 2000 runs.
    EXPECT_LT(std::fabs(*fair.lagOneCorrelation), 3 / std::sqrt(2000.0));

    // One run: a z, but no variance, correlation or (with one bin of five) histogram test.
    const ExperimentSummary one = *statisticsOf(1000, {788}).summary();
    EXPECT_FALSE(one.varianceTest);
    EXPECT_FALSE(one.lagOneCorrelation);
    EXPECT_FALSE(one.histogramTest);
    // With M = 1 the standard error is the theoretical deviation of one estimate, so z is 0.0104 /
    // 0.0519, about 0.2. It needs no spread from the sample, which is why one run is enough.
    EXPECT_NEAR(one.meanTest.statistic,
                (3.152 - static_cast<double>(pi)) / expectedEstimateDeviation(1000), 1e-9);
}

} // namespace

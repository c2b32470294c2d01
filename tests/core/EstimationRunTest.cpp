/*
 * Holds whole estimation runs to exact results: lines, numbers, progress, event passes and points.
 * A count goes in as the text of a RecordingWindow, runEstimation works on that window, and the
 * test compares what was recorded. The generator outlives a run, so an expected count depends on
 * the runs made earlier in the same process; tests with reference values therefore build on
 * FreshProcess and fix the order of their runs. Refused counts, a nested run and a throwing window
 * are checked for what they leave behind.
 */
#include "EstimationRun.h"
#include "Exception.h"

#include "FreshProcess.h"
#include "RecordingWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

// Result lines without their prefixes. Area and error are text, so rounding and trailing zeros are
// compared too: 788 of 1000 inside gives 4 * 788 / 1000, held as "3.15200", and its distance from
// pi in percent, "0.33127".
struct Lines {
    int inside;
    const char *area;
    const char *error;
};

std::vector<std::string> linesOf(const Lines &expected)
{
    return {std::string(insideCountPrefix) + std::to_string(expected.inside),
            std::string(areaPrefix) + expected.area, std::string(errorPrefix) + expected.error};
}

// Each call makes a new window but goes on with the process's generator, so two calls with the
// same text can give different counts.
std::vector<std::string> runOnce(const std::string &countText)
{
    RecordingWindow window(countText);
    runEstimation(window);
    return window.lines;
}

// One position per hundred points begun, then the return to 0 at the end: 101 points give 0, 100,
// 0.
std::vector<std::int32_t> expectedPositions(std::int32_t n)
{
    std::vector<std::int32_t> positions;
    for (std::int32_t index = 0; index < n; index += 100)
        positions.push_back(index);
    positions.push_back(0);
    return positions;
}

// The tolerance is half a unit of the eighth decimal, about the precision of the reference
// coordinates. The comparison with float further down is exact and catches coordinates computed in
// double precision.
void expectPoint(const RecordedPoint &point, double x, double y, TColor colour)
{
    EXPECT_NEAR(point.x, x, 0.5e-8);
    EXPECT_NEAR(point.y, y, 0.5e-8);
    EXPECT_EQ(point.colour, colour);
    EXPECT_EQ(point.label, "");
    // Singles widened exactly.
    EXPECT_EQ(point.x, static_cast<float>(point.x));
    EXPECT_EQ(point.y, static_cast<float>(point.y));
}

// Sequences of runs from process start, each with its expected result lines.
struct RunSequence {
    const char *name;
    std::vector<std::pair<const char *, Lines>> runs;
};

class RunsFromProcessStart : public FreshProcess,
                             public testing::WithParamInterface<RunSequence> {};

TEST_P(RunsFromProcessStart, GiveTheReferenceLines)
{
    // The runs of a sequence share the generator and must keep their order: the text "7" gives 7
    // inside at first and 4 the second time. The window is new for each run, so it records that
    // run alone.
    for (const auto &[countText, expected] : GetParam().runs) {
        RecordingWindow window(countText);
        runEstimation(window);
        const std::int32_t n = std::stoi(countText);
        EXPECT_EQ(window.lines, linesOf(expected)) << "count " << countText;
        EXPECT_EQ(window.progressMaxima, std::vector<std::int32_t>{n});
        EXPECT_EQ(window.progressPositions, expectedPositions(n));
        // Rounded up, because a begun hundred has its pass too: 100 points give 1 and 101 give 2.
        EXPECT_EQ(window.eventPasses, (n + 99) / 100);
        EXPECT_EQ(window.points.size(), static_cast<std::size_t>(n));
        int red = 0;
        for (const RecordedPoint &point : window.points) {
            // Worked out again from the recorded coordinates, not by isInsideUnitCircle, so colour
            // and count are checked independently. The assertion ends the test at the first wrong
            // point.
            const bool inside = point.x * point.x + point.y * point.y <= 1.0;
            ASSERT_EQ(point.colour, inside ? clRed : clBlue);
            red += inside;
        }
        EXPECT_EQ(red, expected.inside);

        // The numbers come after the lines and print as the lines do.
        ASSERT_EQ(window.results.size(), 1u);
        EXPECT_EQ(window.linesBeforeResult, std::vector<std::size_t>{3});
        const RunResult &result = window.results.front();
        EXPECT_EQ(result.points, n);
        EXPECT_EQ(result.inside, expected.inside);
        EXPECT_EQ(resultText(result.area), expected.area);
        EXPECT_EQ(resultText(result.errorPercent), expected.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reference, RunsFromProcessStart,
    testing::Values(RunSequence{"three_runs_of_1000",
                                {{"1000", {788, "3.15200", "0.33127"}},
                                 {"1000", {806, "3.22400", "2.62310"}},
                                 {"1000", {793, "3.17200", "0.96789"}}}},
                    RunSequence{"one_point", {{"1", {1, "4.00000", "27.32395"}}}},
                    RunSequence{
                        "seven_then_seven",
                        {{"7", {7, "4.00000", "27.32395"}}, {"7", {4, "2.28571", "27.24345"}}}},
                    RunSequence{"one_hundred", {{"100", {76, "3.04000", "3.23380"}}}},
                    RunSequence{"one_hundred_and_one", {{"101", {77, "3.04950", "2.93124"}}}},
                    RunSequence{"exact_area_256", {{"256", {202, "3.15625", "0.46656"}}}},
                    RunSequence{"ten_thousand", {{"10000", {7845, "3.13800", "0.11436"}}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FreshProcess, AnAreaExactlyHalfwayIsRoundedToTheEvenDigit)
{
    // Only the fifth run's lines are compared; the four before it bring the generator to a run
    // whose area is a tie at the fifth decimal. Rounding half up would print 3.26563.
    std::vector<std::string> lines;
    for (int run = 0; run < 5; ++run)
        lines = runOnce("256");
    // 209 of 256 inside: the area is exactly 3.265625.
    EXPECT_EQ(lines, linesOf({209, "3.26562", "3.94807"}));
}

TEST_F(FreshProcess, FirstRunPoints)
{
    RecordingWindow window("1000");
    runEstimation(window);
    ASSERT_EQ(window.points.size(), 1000u);
    expectPoint(window.points[0], -0.16800129, -0.81607020, clRed);
    expectPoint(window.points[1], 0.51282096, 0.05940044, clRed);
    expectPoint(window.points[2], 0.86087298, -0.23299587, clRed);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(window.points[i].colour, clRed) << "point " << i;
    // Its y comes from the generator's clamp value: 2 * (1 - 2^-23) - 1.
    expectPoint(window.points[642], 0.027518034, 0.99999976, clBlue);
    EXPECT_EQ(window.points[642].y, 1.0 - 0x1p-22);
}

TEST_F(FreshProcess, SecondRunClearsAndContinuesTheShuffle)
{
    RecordingWindow window("1000");
    runEstimation(window);
    // The first run finds no points and clears nothing. The second finds 1000, clears once and
    // adds its own, so 1000 remain and not 2000. The result lines are kept, which makes six.
    EXPECT_EQ(window.clears, 0);
    runEstimation(window);
    EXPECT_EQ(window.clears, 1);
    ASSERT_EQ(window.points.size(), 1000u);
    expectPoint(window.points[0], 0.24456453, -0.66991389, clRed);
    expectPoint(window.points[1], 0.97557306, -0.57993281, clBlue);
    expectPoint(window.points[2], -0.86347264, -0.26330054, clRed);
    EXPECT_EQ(window.lines.size(), 6u);
}

struct RefusedCount {
    const char *name;
    const char *text;
    const char *message;
};

constexpr char notAPositiveCount[] =
    "The number of points must be a whole number from 1 to 2147483647";

class RefusedCounts : public FreshProcess, public testing::WithParamInterface<RefusedCount> {};

TEST_P(RefusedCounts, ChangeNothingNotEvenTheGenerator)
{
    RecordingWindow window(GetParam().text);
    // Shows that the refusal comes before the clearing: a run that cleared first would leave no
    // point and raise clears to 1.
    window.points.push_back({0.5, 0.5, "", clRed}); // left by an earlier run
    try {
        runEstimation(window);
        FAIL() << "the count was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), GetParam().message);
    }
    EXPECT_TRUE(window.progressMaxima.empty());
    EXPECT_TRUE(window.progressPositions.empty());
    EXPECT_EQ(window.eventPasses, 0);
    EXPECT_EQ(window.clears, 0);
    EXPECT_EQ(window.points.size(), 1u);
    EXPECT_TRUE(window.lines.empty());
    EXPECT_TRUE(window.results.empty());

    // The next run is the process's first run, as if the attempt had not happened.
    EXPECT_EQ(runOnce("1000"), linesOf({788, "3.15200", "0.33127"}));
}

// Two kinds of refusal: text that is no 32-bit integer, and integers below 1. 2147483648 is one
// past the largest and belongs to the first kind; -2147483648 still fits and belongs to the
// second.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedCounts,
    testing::Values(RefusedCount{"letters", "abc", "'abc' is not a valid integer value"},
                    RefusedCount{"empty", "", "'' is not a valid integer value"},
                    RefusedCount{"too_large", "2147483648",
                                 "'2147483648' is not a valid integer value"},
                    RefusedCount{"zero", "0", notAPositiveCount},
                    RefusedCount{"negative", "-5", notAPositiveCount},
                    RefusedCount{"most_negative", "-2147483648", notAPositiveCount}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FreshProcess, AcceptsBlanksAndASignAroundTheCount)
{
    EXPECT_EQ(runOnce(" +1000 "), linesOf({788, "3.15200", "0.33127"}));
}

TEST_F(FreshProcess, NestedRunFromTheFirstEventPass)
{
    RecordingWindow window("1000");
    bool nested = false;
    window.onEventPass = [&] {
        if (nested)
            return;
        // Set before the call, because the nested run makes event passes of its own that come back
        // here; set afterwards, the runs would nest without end.
        nested = true;
        runEstimation(window);
    };
    runEstimation(window);
    // The nested run finishes inside the outer run's first event pass, so its three lines come
    // first.
    EXPECT_EQ(window.lines, [] {
        auto lines = linesOf({781, "3.12400", "0.55999"});
        const auto outer = linesOf({806, "3.22400", "2.62310"});
        lines.insert(lines.end(), outer.begin(), outer.end());
        return lines;
    }());
    // The nested run cleared the outer run's first point; the outer run went on adding after it.
    EXPECT_EQ(window.points.size(), 1999u);
    EXPECT_EQ(window.clears, 1);
}

TEST_F(FreshProcess, AnErrorFromTheWindowLeavesTheStepsDoneSoFar)
{
    struct FailingWindow : RecordingWindow {
        using RecordingWindow::RecordingWindow;
        void addPoint(double x, double y, const std::string &label, TColor colour) override
        {
            // Throws on the 151st point, with 150 stored. By then progress has been set to 0 and
            // 100, and the closing return to 0 is not reached.
            if (points.size() == 150)
                throw Exception("Not enough memory");
            RecordingWindow::addPoint(x, y, label, colour);
        }
    } window("1000");
    EXPECT_THROW(runEstimation(window), Exception);
    EXPECT_EQ(window.points.size(), 150u);
    EXPECT_EQ(window.progressPositions, (std::vector<std::int32_t>{0, 100}));
    EXPECT_TRUE(window.lines.empty());
    EXPECT_TRUE(window.results.empty());
}

TEST(InsideUnitCircle, PointsOnTheCircleCountAsInside)
{
    EXPECT_TRUE(isInsideUnitCircle(-1.0f, 0.0f));
    EXPECT_TRUE(isInsideUnitCircle(0.0f, -1.0f));
    EXPECT_TRUE(isInsideUnitCircle(0.0f, 0.0f));
    // The sum 1 + 2^-48 fits a double but rounds to 1 in single precision, so it must be formed in
    // something wider than float to count as outside.
    EXPECT_FALSE(isInsideUnitCircle(-1.0f, 0x1p-24f));
    EXPECT_FALSE(isInsideUnitCircle(-0.75f, -0.75f));
    // Just inside and just outside the diagonal: the sum of squares is exact.
    const float d = 0.70710677f; // largest single with 2 d^2 <= 1
    EXPECT_TRUE(isInsideUnitCircle(d, d));
    EXPECT_FALSE(isInsideUnitCircle(std::nextafter(d, 1.0f), d));
}

// The prefixes are held as UTF-8; in the Korean code page 949 they are these bytes.
std::string toCodePage949(const std::string &utf8)
{
    iconv_t converter = iconv_open("CP949", "UTF-8");
    // A failure comes back as text that equals none of the expected byte strings, so the
    // comparison fails and shows the reason.
    if (converter == reinterpret_cast<iconv_t>(-1))
        return "(no CP949 converter)";
    std::string in = utf8;
    // Room for the worst case: a character takes at least one byte in UTF-8 and at most two in
    // code page 949. iconv counts outLeft down as it writes, and the unused end is cut off below.
    std::string out(in.size() * 2, '\0');
    char *inPtr = in.data();
    char *outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t converted = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1))
        return "(not convertible)";
    out.resize(out.size() - outLeft);
    return out;
}

TEST(ResultPrefixes, AreTheKoreanTextsOfCodePage949)
{
    const struct {
        const char *prefix;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {insideCountPrefix, {0xBF, 0xF8, 0x20, 0xB3, 0xBB, 0xBA, 0xCE, 0xBF, 0xA1, 0x20, 0xB5,
                             0xE9, 0xBE, 0xEE, 0xBF, 0xC2, 0x20, 0xC6, 0xF7, 0xC0, 0xCE, 0xC6,
                             0xAE, 0x20, 0xB0, 0xB3, 0xBC, 0xF6, 0x20, 0x3A, 0x20}},
        {areaPrefix, {0xBF, 0xF8, 0xC0, 0xC7, 0x20, 0xB3, 0xD0, 0xC0, 0xCC, 0x20, 0x3A, 0x20}},
        {errorPrefix, {0xBF, 0xC0, 0xC2, 0xF7, 0x28, 0x25, 0x29, 0x20, 0x3A, 0x20}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toCodePage949(c.prefix), std::string(c.bytes.begin(), c.bytes.end())) << c.prefix;
}

} // namespace

/*
 * Checks which values an axis labels and how it writes them. A table of ranges goes through
 * tickValues and then labelText, so each expected row pins both; separate tests take the text
 * form, step rounding and an extreme range alone.
 */
#include "render/AxisScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<std::string> labels(const std::vector<double> &values)
{
    std::vector<std::string> texts;
    for (double v : values)
        texts.push_back(AxisScale::labelText(v));
    return texts;
}

struct TickCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char *name;
    double minimum;
    double maximum;
    double increment;
    double length;
    double spacing;
    std::vector<std::string> expected;
};

class AxisTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(AxisTicks, LabelsAtMultiplesOfTheIncrement)
{
    const TickCase &c = GetParam();
    EXPECT_EQ(labels(AxisScale::tickValues(c.minimum, c.maximum, c.increment, c.length, c.spacing)),
              c.expected);
}

// In the crowded case a step of 0.5 would set labels 60 / 6 = 10 apart, under the spacing of 20,
// so multiples of 1 remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, AxisTicks,
    ::testing::Values(
        TickCase{"fixedRangeOfTheChart",
                 -1.5,
                 1.5,
                 0.5,
                 600,
                 20,
                 {"-1.5", "-1", "-0.5", "0", "0.5", "1", "1.5"}},
        TickCase{"rangeNotOnAMultiple", -1.2, 1.3, 0.5, 600, 20, {"-1", "-0.5", "0", "0.5", "1"}},
        TickCase{"tenthsStayShort", 0.0, 0.3, 0.1, 600, 20, {"0", "0.1", "0.2", "0.3"}},
        TickCase{"crowdedLabelsSpreadOut", -1.5, 1.5, 0.5, 60, 20, {"-1", "0", "1"}},
        TickCase{
            "noIncrementTakesARoundStep", 0.0, 10.0, 0.0, 100, 20, {"0", "2", "4", "6", "8", "10"}},
        TickCase{"emptyRangeHasNoLabels", 1.0, 1.0, 0.5, 600, 20, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AxisScale, LabelTextIsTheShortestForm)
{
    EXPECT_EQ(AxisScale::labelText(-1.5), "-1.5");
    EXPECT_EQ(AxisScale::labelText(1.0), "1");
    EXPECT_EQ(AxisScale::labelText(-0.0), "0");
    // The product is 0.30000000000000004 as a double; that noise must not reach the label.
    EXPECT_EQ(AxisScale::labelText(3 * 0.1), "0.3");
    EXPECT_EQ(AxisScale::labelText(250000.0), "250000");
}

TEST(AxisScale, RoundStepIsOneTwoOrFiveTimesAPowerOfTen)
{
    EXPECT_DOUBLE_EQ(AxisScale::roundStep(0.7), 1.0);
    EXPECT_DOUBLE_EQ(AxisScale::roundStep(1.0), 1.0);
    EXPECT_DOUBLE_EQ(AxisScale::roundStep(1.5), 2.0);
    // Rounding goes up, even though 2 is nearer to 3 than 5 is.
    EXPECT_DOUBLE_EQ(AxisScale::roundStep(3.0), 5.0);
    EXPECT_DOUBLE_EQ(AxisScale::roundStep(0.031), 0.05);
}

TEST(AxisScale, AbsurdRangesGiveFewLabelsAndNoHang)
{
    // The span divided by this increment overflows to infinity; the length has room for 500 / 20 =
    // 25 gaps, hence at most 26 labels.
    const auto values = AxisScale::tickValues(-1e300, 1e300, 1e-300, 500, 20);
    EXPECT_LE(values.size(), 26u);
    for (double v : values)
        EXPECT_TRUE(std::isfinite(v));
}

} // namespace

// The window's own controls on their own: the progress bar's exact position and maximum and
// the picture it hands to Qt, and a panel's caption.
#include "Panel.h"
#include "ProgressBar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <ostream>
#include <vector>

namespace {

struct BarStep {
    enum { max, position } what;
    int value;
};

struct BarCase {
    const char *name;
    std::vector<BarStep> steps;
    int position;
    int max;
};

void PrintTo(const BarCase &c, std::ostream *out) { *out << c.name; }

class ProgressBarValues : public testing::TestWithParam<BarCase> {};

TEST_P(ProgressBarValues, KeepPositionWithinZeroAndTheMaximum)
{
    const BarCase &c = GetParam();
    TProgressBar bar(nullptr);
    bar.resize(255, 33);
    for (const BarStep &step : c.steps)
        step.what == BarStep::max ? bar.SetMax(step.value) : bar.SetPosition(step.value);
    EXPECT_EQ(bar.Position(), c.position);
    EXPECT_EQ(bar.Max(), c.max);
    EXPECT_EQ(bar.minimum(), 0);
    // Qt never shows its busy indicator, which an empty range would give.
    EXPECT_GT(bar.maximum(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressBarValues,
    testing::Values(
        BarCase{"AtStart", {}, 0, 100},
        BarCase{"WithinTheRange", {{BarStep::max, 1000}, {BarStep::position, 900}}, 900, 1000},
        BarCase{"BackToZero",
                {{BarStep::max, 1000}, {BarStep::position, 900}, {BarStep::position, 0}},
                0,
                1000},
        BarCase{"BelowZero", {{BarStep::position, -5}}, 0, 100},
        BarCase{"AboveTheMaximum", {{BarStep::max, 1000}, {BarStep::position, 1500}}, 1000, 1000},
        BarCase{"MaximumLoweredBelowThePosition",
                {{BarStep::max, 1000}, {BarStep::position, 900}, {BarStep::max, 100}},
                100,
                100},
        BarCase{"NegativeMaximum", {{BarStep::position, 50}, {BarStep::max, -3}}, 0, 0},
        BarCase{"LargestMaximum",
                {{BarStep::max, 2147483647}, {BarStep::position, 2147483600}},
                2147483600,
                2147483647}),
    [](const testing::TestParamInfo<BarCase> &info) { return info.param.name; });

QImage pictureOf(QWidget &widget) { return widget.grab().toImage(); }

// A run of 1,000,000 points moves the bar 10,000 times; Qt is told only when the picture changes,
// and at every step the bar looks as a Qt bar told every position would.
TEST(ProgressBarPicture, FollowsEveryPositionButQtHearsOnlyOfChangesInThePicture)
{
    constexpr int points = 1000000;
    TProgressBar bar(nullptr);
    bar.resize(255, 33);
    QProgressBar reference;
    reference.resize(bar.size());
    reference.setFont(bar.font());
    // Shown, so that grabbing them sends no resize events on top.
    bar.show();
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
    bar.SetMax(points);
    reference.setRange(0, points);
    QSignalSpy forwarded(&bar, &QProgressBar::valueChanged);

    int compared = 0;
    for (int position = 0; position < points; position += 100) {
        bar.SetPosition(position);
        ASSERT_EQ(bar.Position(), position);
        if (position == 100 || position % 3700 == 0 || position % 10000 == 9900) {
            reference.setValue(position);
            ASSERT_EQ(pictureOf(bar), pictureOf(reference)) << "at " << position;
            ++compared;
        }
    }
    bar.SetPosition(0);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_GT(compared, 300);
    // At most one change for each percent and for each pixel of the bar's width.
    EXPECT_LE(forwarded.count(), 101 + bar.width() + 1);
}

TEST(Panel, DrawsItsCaptionInTheMiddleUntilItIsCleared)
{
    TPanel panel(nullptr);
    panel.resize(200, 100);
    panel.SetCaption("Panel1");
    const QImage withCaption = pictureOf(panel);
    panel.SetCaption("");
    const QImage without = pictureOf(panel);

    // The caption's pixels: where the two pictures differ.
    QRect caption;
    for (int y = 0; y < withCaption.height(); ++y)
        for (int x = 0; x < withCaption.width(); ++x)
            if (withCaption.pixel(x, y) != without.pixel(x, y))
                caption |= QRect(x, y, 1, 1);
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_NEAR(caption.center().x(), 100, 3);
    EXPECT_NEAR(caption.center().y(), 50, 3);
    EXPECT_EQ(panel.Caption(), "");
}

} // namespace

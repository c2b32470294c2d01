// The window's own controls on their own: the progress bar's exact position and maximum and
// the picture it hands to Qt, and a panel's caption.
#include "controls/Panel.h"
#include "controls/ProgressBar.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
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

// A bar of the window's size next to a plain Qt bar, both shown, so that grabbing them sends
// no resize events on top.
class ProgressBarPicture : public testing::Test {
protected:
    void SetUp() override
    {
        bar.resize(255, 33);
        reference.resize(bar.size());
        reference.setFont(bar.font());
        reference.setTextVisible(false);
        bar.show();
        reference.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
        bar.SetMax(points);
        reference.setRange(0, points);
        reference.setValue(0);
    }

    // Whether the bar looks as a Qt bar told the position would.
    bool looksLikeQtAt(int position)
    {
        reference.setValue(position);
        return pictureOf(bar) == pictureOf(reference);
    }

    static constexpr int points = 1000000;
    TProgressBar bar{nullptr};
    QProgressBar reference;
};

struct MoveCase {
    int position;
    bool changesThePicture;
};

// Moves a frame apart each show at once, and only those that change a pixel reach Qt.
TEST_F(ProgressBarPicture, SlowMovesShowAtOnceWhenTheyChangeThePicture)
{
    QTest::qWait(50);
    QSignalSpy forwarded(&bar, &QProgressBar::valueChanged);
    const std::vector<MoveCase> moves = {
        {100, true}, // something is filled now
        {200, false}, // less than a pixel further
        {3900, false}, // still short of the first pixel
        {4000, true}, // the first whole pixel
        {9900, true}, // the second pixel, still 0 %
        {10000, false}, // 1 %, which the bar does not show
        {10100, false}, //
        {500000, true}, // half way
        {999900, true}, // the last move of a run
        {0, true}, // the run's end
    };
    int expectedForwards = 0;
    for (const MoveCase &move : moves) {
        bar.SetPosition(move.position);
        EXPECT_EQ(bar.Position(), move.position);
        expectedForwards += move.changesThePicture;
        EXPECT_EQ(forwarded.count(), expectedForwards) << "at " << move.position;
        EXPECT_TRUE(looksLikeQtAt(move.position)) << "at " << move.position;
        QTest::qWait(40);
    }
}

// Step by step across the places where the filled width or the percentage turns over, for a
// short and for the longest range (the percentage shows nowhere): Qt hears of exactly the moves after which a plain Qt bar
// looks different, and the bar always looks as that one does.
TEST_F(ProgressBarPicture, EveryTurnOfThePictureReachesQtAndNothingElse)
{
    const auto qtPictureAt = [this](int position) {
        reference.setValue(position);
        return pictureOf(reference);
    };
    struct Sweep {
        int max;
        std::vector<int> positions;
    };
    const std::vector<Sweep> sweeps = {
        {7, {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 0}},
        {2147483647,
         {1, 8421504, 8421505, 8421506, 21474836, 21474837, 42949673, 2147483646, 2147483647, 5,
          0}},
    };
    for (const Sweep &sweep : sweeps) {
        bar.SetMax(sweep.max);
        reference.setRange(0, sweep.max);
        QTest::qWait(40);
        QSignalSpy forwarded(&bar, &QProgressBar::valueChanged);
        int expectedForwards = 0;
        int shown = 0;
        for (const int position : sweep.positions) {
            const bool changes = qtPictureAt(position) != qtPictureAt(shown);
            bar.SetPosition(position);
            expectedForwards += changes;
            if (changes)
                shown = position;
            EXPECT_EQ(forwarded.count(), expectedForwards)
                << "max " << sweep.max << " at " << position;
            EXPECT_EQ(pictureOf(bar), qtPictureAt(position))
                << "max " << sweep.max << " at " << position;
            QTest::qWait(25);
        }
    }
}

// A run of 1,000,000 points moves the bar 10,000 times within a few frames: Qt hears of a few
// of them, the last one shows within a frame, and the end of the run at once.
TEST_F(ProgressBarPicture, FastMovesReachQtAtMostOnceAFrame)
{
    QSignalSpy forwarded(&bar, &QProgressBar::valueChanged);
    QElapsedTimer sweep;
    sweep.start();
    for (int position = 0; position < points; position += 100) {
        bar.SetPosition(position);
        ASSERT_EQ(bar.Position(), position);
    }
    const qint64 frames = sweep.elapsed() / 16 + 2;
    EXPECT_LE(forwarded.count(), frames);

    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.value() == points - 100; }, 200));
    EXPECT_TRUE(looksLikeQtAt(points - 100));
    bar.SetPosition(0);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_TRUE(looksLikeQtAt(0));
}

// The design's bar draws a bar and no percentage; its value is the position shown.
TEST_F(ProgressBarPicture, DrawsNoTextAndTellsItsValue)
{
    EXPECT_FALSE(bar.isTextVisible());
    QProgressBar withText;
    withText.resize(bar.size());
    withText.setFont(bar.font());
    withText.setRange(0, points);
    withText.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&withText));
    for (const int position : {0, points / 2}) {
        bar.SetPosition(position);
        // A move shows within a screen frame; the value told is the one shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar.value() == position; }));
        withText.setValue(position);
        EXPECT_TRUE(looksLikeQtAt(position)) << "at " << position;
        EXPECT_NE(pictureOf(bar), pictureOf(withText))
            << "Qt's bar says " << position * 100 / points << " %";
    }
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

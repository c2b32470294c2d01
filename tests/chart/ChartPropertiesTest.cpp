/*
 * Checks the chart's property objects and its list of series through getters and setters alone,
 * with nothing painted. Each test builds its own chart, so no state passes between tests and the
 * order they run in does not matter. The first two tests pin the starting values, which the
 * refusal test relies on again to show that a rejected setter changed nothing. The last two cover
 * ownership: a series registers with the chart given to its constructor, or stands alone when
 * given null.
 */
#include "Exception.h"
#include "TChart.h"
#include "model/TChartShape.h"
#include "model/TPointSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ChartDefaults, AreThoseOfAFreshChart)
{
    TChart chart;
    // An assertion that ends the test, because the next line indexes the text and an index past
    // the last line throws.
    ASSERT_EQ(chart.Title().Text().Count(), 1);
    EXPECT_EQ(chart.Title().Text()[0], "TChart");
    EXPECT_EQ(chart.Title().Font().Size(), 8);
    EXPECT_TRUE(chart.Legend().Visible());
    EXPECT_EQ(chart.BackWall().Brush().Color(), clWhite);
    EXPECT_EQ(chart.BackWall().Brush().Style(), bsSolid);
    EXPECT_TRUE(chart.View3D());
    for (TChartAxis *axis : {&chart.BottomAxis(), &chart.LeftAxis()}) {
        EXPECT_TRUE(axis->Automatic());
        EXPECT_EQ(axis->DesiredIncrement(), 0.0);
    }
    EXPECT_TRUE(chart.BottomAxis().Horizontal());
    EXPECT_FALSE(chart.LeftAxis().Horizontal());
    EXPECT_EQ(chart.SeriesCount(), 0);
}

TEST(ChartDefaults, SeriesStartAsAFreshSeriesDoes)
{
    TChart chart;
    // Neither series is deleted here: the chart they are constructed with owns them and deletes
    // those still in it.
    auto *shape = new TChartShape(&chart);
    auto *points = new TPointSeries(&chart);
    EXPECT_EQ(shape->SeriesColor(), clRed);
    EXPECT_EQ(points->SeriesColor(), clRed);
    EXPECT_TRUE(shape->Marks().Visible());
    EXPECT_EQ(shape->Style(), chasRectangle);
    EXPECT_EQ(shape->Pen().Width(), 1);
    EXPECT_EQ(shape->Pen().Color(), clBlack);
    EXPECT_EQ(shape->Brush().Color(), clWhite);
    EXPECT_EQ(shape->Brush().Style(), bsSolid);
    EXPECT_EQ(points->Pointer().Style(), psRectangle);
    EXPECT_TRUE(points->Pointer().Visible());
    EXPECT_TRUE(points->Pointer().InflateMargins());
    EXPECT_EQ(points->Count(), 0);
    // Default titles count from 1 in order of creation across both kinds of series, so the points,
    // created second, are "Series2" and not a first of their own kind.
    EXPECT_EQ(shape->Title(), "Series1");
    EXPECT_EQ(points->Title(), "Series2");
}

TEST(ChartProperties, KeepWhatIsSet)
{
    TChart chart;
    auto *shape = new TChartShape(&chart);
    // A fresh title already holds the line "TChart"; without clearing it the count below would be
    // 3 and index 1 would give "first".
    chart.Title().Text().Clear();
    chart.Title().Text().Add("first");
    chart.Title().Text().Add("second, ünïcode");
    chart.Title().Font().SetSize(20);
    chart.Title().Font().SetName("DejaVu Serif");
    chart.Legend().SetVisible(false);
    chart.BackWall().Brush().SetStyle(bsClear);
    chart.SetView3D(false);
    chart.LeftAxis().SetAutomatic(false);
    // These limits and the increment are exact in binary, so the getters can be compared for
    // equality without a tolerance.
    chart.LeftAxis().SetMinimum(-1.5);
    chart.LeftAxis().SetMaximum(1.5);
    chart.LeftAxis().SetDesiredIncrement(0.5);
    shape->SetStyle(chasCircle);
    shape->SetX0(-1);
    shape->SetX1(1);
    shape->SetY0(-2);
    shape->SetY1(2);
    shape->Pen().SetWidth(2);
    shape->Pen().SetColor(clGreen);

    ASSERT_EQ(chart.Title().Text().Count(), 2);
    EXPECT_EQ(chart.Title().Text()[1], "second, ünïcode");
    EXPECT_EQ(chart.Title().Font().Size(), 20);
    EXPECT_EQ(chart.Title().Font().Name(), "DejaVu Serif");
    EXPECT_FALSE(chart.Legend().Visible());
    EXPECT_EQ(chart.BackWall().Brush().Style(), bsClear);
    EXPECT_FALSE(chart.View3D());
    EXPECT_FALSE(chart.LeftAxis().Automatic());
    EXPECT_EQ(chart.LeftAxis().Minimum(), -1.5);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 1.5);
    EXPECT_EQ(chart.LeftAxis().DesiredIncrement(), 0.5);
    // Settings on the left axis must not reach the bottom one, which stays automatic.
    EXPECT_TRUE(chart.BottomAxis().Automatic());
    EXPECT_EQ(shape->Style(), chasCircle);
    EXPECT_EQ(shape->X0(), -1);
    EXPECT_EQ(shape->X1(), 1);
    EXPECT_EQ(shape->Y0(), -2);
    EXPECT_EQ(shape->Y1(), 2);
    EXPECT_EQ(shape->Pen().Width(), 2);
    EXPECT_EQ(shape->Pen().Color(), clGreen);
}

// Each setter gets a value outside its range and must throw before storing it; the getters
// afterwards must still give the defaults.
TEST(ChartProperties, RefuseValuesThatCannotBeDrawn)
{
    TChart chart;
    auto *shape = new TChartShape(&chart);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(chart.Title().Font().SetSize(0), Exception);
    EXPECT_THROW(shape->Pen().SetWidth(-1), Exception);
    EXPECT_THROW(chart.BottomAxis().SetMinimum(nan), Exception);
    EXPECT_THROW(chart.BottomAxis().SetMaximum(inf), Exception);
    EXPECT_THROW(chart.BottomAxis().SetDesiredIncrement(-0.5), Exception);
    EXPECT_THROW(shape->SetX0(nan), Exception);
    EXPECT_THROW(shape->SetStyle(static_cast<TChartShapeStyle>(7)), Exception);
    // The default title has one line, so index 1 is the first past its end.
    EXPECT_THROW(chart.Title().Text()[1], Exception);
    EXPECT_THROW(chart.setPaintShare(0), Exception);
    EXPECT_THROW(chart.setPaintShare(101), Exception);
    // Nothing refused was kept.
    EXPECT_EQ(chart.paintShare(), 10);
    EXPECT_EQ(chart.Title().Font().Size(), 8);
    EXPECT_EQ(shape->Pen().Width(), 1);
    // A stored NaN would fail this too, since NaN equals nothing.
    EXPECT_EQ(chart.BottomAxis().Minimum(), 0.0);
    EXPECT_EQ(shape->X0(), 0.0);
    EXPECT_EQ(shape->Style(), chasRectangle);
}

TEST(ChartSeries, BelongToTheChartInTheOrderTheyWereCreated)
{
    TChart chart;
    auto *first = new TChartShape(&chart);
    auto *second = new TChartShape(&chart);
    auto *third = new TPointSeries(&chart);
    ASSERT_EQ(chart.SeriesCount(), 3);
    EXPECT_EQ(chart.Series(0), first);
    EXPECT_EQ(chart.Series(1), second);
    EXPECT_EQ(chart.Series(2), third);
    EXPECT_EQ(third->ParentChart(), &chart);
    // With three series the valid indices are 0 to 2; both neighbours of that range throw.
    EXPECT_THROW(chart.Series(3), Exception);
    EXPECT_THROW(chart.Series(-1), Exception);

    // A series deleted by hand leaves the chart; the chart deletes the rest.
    delete second;
    // The later series moves down to close the gap, so the third goes from index 2 to 1. The
    // deleted pointer must not be used from here on.
    ASSERT_EQ(chart.SeriesCount(), 2);
    EXPECT_EQ(chart.Series(1), third);
}

TEST(ChartSeries, CanStandWithoutAChart)
{
    // On the stack, since no chart will delete it; adding a point must work with no parent.
    TPointSeries series(nullptr);
    series.AddXY(1, 2, "", clBlue);
    EXPECT_EQ(series.ParentChart(), nullptr);
    EXPECT_EQ(series.Count(), 1);
}

} // namespace

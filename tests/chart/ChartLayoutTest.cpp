// The layout as a value: a chart model, a size, a pixel ratio and font metrics in, rectangles
// and axis mappings out; no widget anywhere.
#include "render/ChartLayout.h"
#include "FixedAxes.h"
#include "model/ChartModel.h"
#include "model/TPointSeries.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A model with fixed axes from -1.5 to 1.5, no legend, one title line, laid out as the chart
// would be on a screen of 96 dots per inch.
class Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.Legend().SetVisible(false);
        model.Title().Text().Clear();
        model.Title().Text().Add("A title");
        fixAxes(model, -1.5, 1.5, 0.5);
    }

    ChartLayout layOut(QSize logicalSize, qreal ratio = 1.0) const
    {
        QImage probe(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = static_cast<int>(96.0 * ratio / 0.0254);
        probe.setDotsPerMeterX(dotsPerMeter);
        probe.setDotsPerMeterY(dotsPerMeter);
        QFont label;
        label.setPointSize(9);
        QFont title = label;
        title.setPointSize(model.Title().Font().Size());
        return ChartLayout::compute(model, (QSizeF(logicalSize) * ratio).toSize(), ratio,
                                    QFontMetricsF(label, &probe), QFontMetricsF(title, &probe));
    }

    ChartModel model;
};

TEST_F(Layout, AxesMapTheirRangeOntoThePlotEdgesWithYUpwards)
{
    const ChartLayout l = layOut(QSize(400, 420));
    ASSERT_TRUE(l.plot.isValid());
    EXPECT_EQ(l.x.devicePixel(-1.5), l.plot.left());
    EXPECT_EQ(l.x.devicePixel(1.5), l.plot.right());
    EXPECT_EQ(l.y.devicePixel(-1.5), l.plot.bottom());
    EXPECT_EQ(l.y.devicePixel(1.5), l.plot.top());
    EXPECT_EQ(l.x.ticks, (std::vector<double>{-1.5, -1, -0.5, 0, 0.5, 1, 1.5}));
    EXPECT_EQ(l.y.ticks, l.x.ticks);
    // The labels and the title take room outside the plot, inside the size.
    EXPECT_GT(l.plot.left(), 2 * l.gap);
    EXPECT_GT(l.plot.top(), l.titleTop + l.titleLineHeight);
    EXPECT_LT(l.plot.bottom(), 420 - l.labelHeight);
    EXPECT_EQ(l.logicalPlot(), l.plot);
    EXPECT_EQ(l.logicalPosition(true, 0.0), l.x.devicePixel(0.0));
}

TEST_F(Layout, TitleLinesAndLegendTakeTheirRoom)
{
    const ChartLayout oneLine = layOut(QSize(400, 420));
    model.Title().Text().Add("and a second line");
    const ChartLayout twoLines = layOut(QSize(400, 420));
    EXPECT_NEAR(twoLines.plot.top() - oneLine.plot.top(), oneLine.titleLineHeight, 1.0);
    EXPECT_TRUE(oneLine.legend.isNull());

    model.Legend().SetVisible(true);
    EXPECT_TRUE(layOut(QSize(400, 420)).legend.isNull()) << "a legend of no series";
    new TPointSeries(&model);
    const ChartLayout legend = layOut(QSize(400, 420));
    ASSERT_FALSE(legend.legend.isNull());
    EXPECT_LT(legend.plot.right(), twoLines.plot.right());
    EXPECT_GT(legend.legend.left(), legend.plot.right());
    EXPECT_LE(legend.legend.right(), 400);
}

TEST_F(Layout, ScalesWithThePixelRatio)
{
    const ChartLayout one = layOut(QSize(400, 420), 1.0);
    const ChartLayout two = layOut(QSize(400, 420), 2.0);
    EXPECT_EQ(two.deviceSize, QSize(800, 840));
    EXPECT_EQ(two.markerRadius, 2 * one.markerRadius);
    EXPECT_EQ(two.tickLength, 2 * one.tickLength);
    EXPECT_EQ(two.gap, 2 * one.gap);
    // Fonts in points measured at twice the resolution: the same plot, to a pixel or two.
    EXPECT_NEAR(two.plot.left(), 2 * one.plot.left(), 3);
    EXPECT_NEAR(two.plot.top(), 2 * one.plot.top(), 3);
    EXPECT_NEAR(two.plot.width(), 2 * one.plot.width(), 3);
    EXPECT_NEAR(two.plot.height(), 2 * one.plot.height(), 3);
    // Logical positions agree with the ratio-1 layout within a pixel.
    EXPECT_NEAR(two.logicalPosition(true, 0.5), one.logicalPosition(true, 0.5), 1);
    EXPECT_NEAR(two.logicalPlot().left(), one.plot.left(), 1);
}

TEST_F(Layout, AutomaticAxesTakeTheDataAndLeaveRoomForWholeMarkers)
{
    for (TChartAxis *axis : {&model.BottomAxis(), &model.LeftAxis()})
        axis->SetAutomatic(true);
    auto *points = new TPointSeries(&model);
    points->AddXY(-3, 10, "", clRed);
    points->AddXY(5, 20, "", clRed);
    ChartLayout l = layOut(QSize(400, 420));
    EXPECT_EQ(l.x.minimum, -3.0);
    EXPECT_EQ(l.x.maximum, 5.0);
    EXPECT_EQ(l.y.minimum, 10.0);
    EXPECT_EQ(l.y.maximum, 20.0);
    EXPECT_EQ(l.x.devicePixel(-3), l.plot.left() + l.markerRadius);
    EXPECT_EQ(l.y.devicePixel(20), l.plot.top() + l.markerRadius);

    points->Pointer().SetInflateMargins(false);
    l = layOut(QSize(400, 420));
    EXPECT_EQ(l.x.devicePixel(-3), l.plot.left());
    EXPECT_EQ(l.y.devicePixel(20), l.plot.top());
}

TEST_F(Layout, SizesTooSmallForAPlotLeaveItEmpty)
{
    for (QSize size : {QSize(0, 0), QSize(30, 30), QSize(400, 10), QSize(10, 400)}) {
        const ChartLayout l = layOut(size);
        EXPECT_TRUE(l.plot.isEmpty()) << size.width() << " x " << size.height();
    }
}

} // namespace

// A square plot: width and height equal to the pixel, centred where the free layout put the
// plot, the axes mapping their ranges onto its edges; at pixel ratios whole and fractional.
class SquarePlot : public Layout, public ::testing::WithParamInterface<std::pair<QSize, qreal>> {};

TEST_P(SquarePlot, IsSquareAndCentredInTheFreeRoom)
{
    const auto [size, ratio] = GetParam();
    const ChartLayout free = layOut(size, ratio);
    model.SetSquarePlot(true);
    const ChartLayout square = layOut(size, ratio);
    ASSERT_TRUE(square.plot.isValid());
    EXPECT_EQ(square.plot.width(), square.plot.height());
    EXPECT_EQ(square.plot.width(), std::min(free.plot.width(), free.plot.height()));
    EXPECT_LE(std::abs(square.plot.center().x() - free.plot.center().x()), 1);
    EXPECT_LE(std::abs(square.plot.center().y() - free.plot.center().y()), 1);
    EXPECT_EQ(square.x.devicePixel(-1.5), square.plot.left());
    EXPECT_EQ(square.x.devicePixel(1.5), square.plot.right());
    EXPECT_EQ(square.y.devicePixel(-1.5), square.plot.bottom());
    EXPECT_EQ(square.y.devicePixel(1.5), square.plot.top());
    // Off again, the layout is the free one.
    model.SetSquarePlot(false);
    EXPECT_EQ(layOut(size, ratio).plot, free.plot);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SquarePlot,
                         ::testing::Values(std::pair{QSize(800, 400), 1.0},
                                           std::pair{QSize(300, 700), 1.0},
                                           std::pair{QSize(500, 520), 1.0},
                                           std::pair{QSize(801, 433), 1.5},
                                           std::pair{QSize(333, 650), 1.25}));

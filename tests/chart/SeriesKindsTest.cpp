// The series kinds drawn as vectors, without any drawing library: what they hold, the ranges
// they give automatic axes, and what they ask of the canvas they paint on (a recording fake
// with a linear mapping of one pixel a unit).
#include "Exception.h"
#include "model/ChartModel.h"
#include "model/SeriesCanvas.h"
#include "model/TBandSeries.h"
#include "model/TBarSeries.h"
#include "model/TLineSeries.h"
#include "model/TReferenceLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Comparisons with this value are false, even with itself, so the tests use it where a value has
// no place on an axis at all.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Pixels are the values themselves, floored as the chart's layout floors them; positive values
// only when asked to behave as a logarithmic axis would.
class RecordingCanvas : public SeriesCanvas {
public:
    bool positiveOnly = false;
    std::vector<std::vector<CanvasPoint>> polylines;
    std::vector<std::vector<CanvasPoint>> polygons;
    std::vector<CanvasRect> rectangles;
    std::vector<CanvasRect> ellipses;
    int lines = 0;
    std::vector<std::string> texts;

    // Flooring puts 5.0 to 5.999 in one pixel column, and gives 299 for 299.99. The y pixel is not
    // turned over as on a screen: larger values get larger pixels, which decides what top and
    // bottom mean in the bar test.
    double xPixel(double v) const override { return std::floor(v); }
    double yPixel(double v) const override { return std::floor(v); }
    // With positiveOnly unset this is true even for a NaN or an infinity, so a gap at such a value
    // on the linear canvas has to come from the series itself. With it set, zero and NaN are
    // refused along with the negative values.
    bool showsX(double v) const override { return !positiveOnly || v > 0; }
    bool showsY(double v) const override { return !positiveOnly || v > 0; }
    CanvasRect plot() const override { return {0, 0, 1000, 1000}; }
    double pixelRatio() const override { return 1.0; }
    void polyline(const std::vector<CanvasPoint> &points, const CanvasPen &) override
    {
        polylines.push_back(points);
    }
    void polygon(const std::vector<CanvasPoint> &points, const CanvasFill &) override
    {
        polygons.push_back(points);
    }
    void rectangle(const CanvasRect &box, const CanvasFill *, const CanvasPen *) override
    {
        rectangles.push_back(box);
    }
    void ellipse(const CanvasRect &box, const CanvasFill *, const CanvasPen *) override
    {
        ellipses.push_back(box);
    }
    // Counted without its ends, so a test can tell that a line was drawn but not where.
    void line(CanvasPoint, CanvasPoint, const CanvasPen &) override { ++lines; }
    void text(CanvasPoint, const std::string &text, TextAnchor) override { texts.push_back(text); }
    // Clipping is ignored: what is recorded is what the series asked for, inside the plot or not.
    void setClippedToPlot(bool) override {}
};

TEST(LineSeries, ValuesThatAreNotFiniteOrNotShownLeaveGaps)
{
    ChartModel model;
    auto *line = new TLineSeries(&model);
    const std::vector<std::pair<double, double>> values{
        {1, 10}, {2, 20}, {3, nan}, {4, 40}, {5, 50}, {6, 60}, {inf, 1}, {8, 80}, {9, -5}, {10, 7}};
    for (const auto &[x, y] : values)
        line->AddXY(x, y);
    // Values that are not finite are stored and counted like the others; they drop out when the
    // series is painted.
    EXPECT_EQ(line->Count(), 10);

    RecordingCanvas linear;
    line->paint(linear);
    // 1-2, 4-6, and 8-10 (-5 shows on a linear axis); nothing alone.
    ASSERT_EQ(linear.polylines.size(), 3u);
    EXPECT_EQ(linear.polylines[0].size(), 2u);
    EXPECT_EQ(linear.polylines[1].size(), 3u);
    EXPECT_EQ(linear.polylines[2].size(), 3u);
    EXPECT_TRUE(linear.ellipses.empty());

    // On a logarithmic axis -5 is a gap too, and 8 stands alone: a dot.
    RecordingCanvas logarithmic;
    logarithmic.positiveOnly = true;
    line->paint(logarithmic);
    // Without 9 the run 8-10 falls into two single points. A polyline needs two points, so the
    // three polylines become two, and each single point turns into an ellipse.
    ASSERT_EQ(logarithmic.polylines.size(), 2u);
    ASSERT_EQ(logarithmic.ellipses.size(), 2u) << "8 and 10 alone";
}

TEST(LineSeries, KeepsOfEachPixelColumnItsFirstExtremesAndLastValue)
{
    ChartModel model;
    auto *line = new TLineSeries(&model);
    // 1000 values in the column x = 5, wandering between 100 and 300, then one at x = 6.
    std::vector<double> xs, ys;
    // x goes from 5.000 to 5.999, one column after flooring. The first y is 200, as the sine
    // starts at 0.
    for (int i = 0; i < 1000; ++i) {
        xs.push_back(5.0 + i / 1000.0);
        ys.push_back(200 + 100 * std::sin(i * 0.1));
    }
    xs.push_back(6.0);
    ys.push_back(150.0);
    line->addBlock(xs.data(), ys.data(), xs.size());

    RecordingCanvas canvas;
    line->paint(canvas);
    ASSERT_EQ(canvas.polylines.size(), 1u);
    const std::vector<CanvasPoint> &drawn = canvas.polylines[0];
    // Four points at most for the column (first, lowest, highest, last) and one for x = 6, instead
    // of 1001.
    ASSERT_LE(drawn.size(), 5u);
    double low = inf, high = -inf;
    for (const CanvasPoint &p : drawn) {
        if (p.x == 5.0) {
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }
    }
    EXPECT_EQ(low, 100.0);
    // The samples of the sine come close to its peak without reaching it, so the highest value
    // lies just below 300 and floors to 299. The lowest lies just above 100 and floors to 100.
    EXPECT_EQ(high, 299.0);
    EXPECT_EQ(drawn.front().y, 200.0);
    EXPECT_EQ(drawn.back().x, 6.0);
    EXPECT_EQ(drawn.back().y, 150.0);
}

TEST(LineSeries, TellsTheChartOfAppendsOnceABlockAndTakesOnlyValidSettings)
{
    int changes = 0;
    ChartModel model([&changes] { ++changes; });
    auto *line = new TLineSeries(&model);
    // Zeroed after the series is made, so that a change reported by its construction does not
    // count.
    changes = 0;
    line->AddXY(1, 1);
    line->AddXY(2, 2);
    const double xs[] = {3, 4, 5};
    line->addBlock(xs, xs, 3);
    // One for each AddXY and one for the block of three; a report for each point would make 5.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(line->XValue(4), 5.0);
    // Five values have the indexes 0 to 4, so the count itself is the first index refused.
    EXPECT_THROW(line->XValue(5), Exception);
    EXPECT_THROW(line->setLineWidth(101), Exception);
    EXPECT_THROW(line->setTransparency(-1), Exception);
    EXPECT_THROW(line->setLineStyle(static_cast<TPenStyle>(7)), Exception);
    line->Clear();
    EXPECT_EQ(line->Count(), 0);
    DataExtent e;
    EXPECT_FALSE(line->dataExtent(e));
}

TEST(ChartModelRanges, LogarithmicAxesStartAtTheSmallestPositiveValueAndHiddenSeriesCountNot)
{
    ChartModel model;
    model.BottomAxis().SetLogarithmic(true);
    auto *line = new TLineSeries(&model);
    // The y values are 0, -0.3, 0.2, 5 and 100000. The bottom axis has to skip x = 0 and x = -3,
    // while the left axis is still linear and takes every y.
    for (double x : {0.0, -3.0, 2.0, 50.0, 1e6})
        line->AddXY(x, x / 10);
    auto *pi = new TReferenceLine(&model);
    pi->setValue(-40);

    DataExtent r = model.axisRanges();
    EXPECT_EQ(r.minX, 2.0);
    EXPECT_EQ(r.maxX, 1e6);
    // The reference line's value joins the vertical range only.
    EXPECT_EQ(r.minY, -40.0);
    EXPECT_EQ(r.maxY, 1e5);

    pi->SetVisible(false);
    r = model.axisRanges();
    // This comes from the point at x = -3: a point left out of the logarithmic range of x still
    // counts in the vertical one.
    EXPECT_EQ(r.minY, -0.3);

    // A fixed logarithmic range that includes 0 starts above it.
    model.LeftAxis().SetLogarithmic(true);
    model.LeftAxis().SetAutomatic(false);
    model.LeftAxis().SetMinimum(0);
    model.LeftAxis().SetMaximum(100);
    r = model.axisRanges();
    // Zero has no logarithm, so the minimum of 0 cannot stand. The test asks for a positive start
    // without fixing which.
    EXPECT_GT(r.minY, 0.0);
    EXPECT_EQ(r.maxY, 100.0);
}

TEST(BandSeries, PaintsTheAreaBetweenItsCurvesAndEdgesOnlyWhenAsked)
{
    ChartModel model;
    auto *band = new TBandSeries(&model);
    band->add(1, 10, 20);
    band->add(2, 12, 18);
    band->add(3, nan, 18);
    band->add(4, 14, 16);
    band->add(5, 15, 15);
    RecordingCanvas canvas;
    band->paint(canvas);
    // The NaN in the lower curve at x = 3 takes the whole step out, leaving one area over 1-2 and
    // another over 4-5.
    ASSERT_EQ(canvas.polygons.size(), 2u);
    // Along the upper edge and back along the lower one.
    const std::vector<CanvasPoint> &first = canvas.polygons[0];
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].y, 20.0);
    EXPECT_EQ(first[1].y, 18.0);
    EXPECT_EQ(first[2].y, 12.0);
    EXPECT_EQ(first[3].y, 10.0);
    EXPECT_TRUE(canvas.polylines.empty());
    band->setEdgeWidth(1);
    canvas.polygons.clear();
    band->paint(canvas);
    // Two areas with an upper and a lower edge each. The polylines were empty until this second
    // paint, so they needed no clearing.
    EXPECT_EQ(canvas.polylines.size(), 4u);

    DataExtent e;
    ASSERT_TRUE(band->dataExtent(e));
    EXPECT_EQ(e.minY, 10.0);
    EXPECT_EQ(e.maxY, 20.0);
}

TEST(BarSeries, RefusesBarsThatAreNoIntervalsAndStandsOnZero)
{
    ChartModel model;
    auto *bars = new TBarSeries(&model);
    // In turn: no width, ends the wrong way round, a NaN start, an infinite end and a NaN height.
    const std::vector<std::array<double, 3>> refused{
        {1, 1, 5}, {2, 1, 5}, {nan, 1, 5}, {0, inf, 5}, {0, 1, nan}};
    for (const auto &b : refused)
        EXPECT_THROW(bars->add(b[0], b[1], b[2]), Exception);
    // Checked before the good bars are added: a refused bar must leave nothing behind.
    EXPECT_EQ(bars->count(), 0);
    bars->add(1, 2, 5);
    bars->add(2, 4, 8);
    DataExtent e;
    ASSERT_TRUE(bars->dataExtent(e));
    // The heights are 5 and 8, so the 0 comes from the base the bars stand on and not from the
    // data.
    EXPECT_EQ(e.minY, 0.0);
    EXPECT_EQ(e.maxY, 8.0);
    EXPECT_EQ(e.minX, 1.0);
    EXPECT_EQ(e.maxX, 4.0);

    RecordingCanvas canvas;
    bars->paint(canvas);
    ASSERT_EQ(canvas.rectangles.size(), 2u);
    EXPECT_EQ(canvas.rectangles[1].left, 2.0);
    EXPECT_EQ(canvas.rectangles[1].right, 4.0);
    // The base is the top here because this canvas lets y grow with the value; the box holds the
    // smaller pixel as top.
    EXPECT_EQ(canvas.rectangles[1].top, 0.0);
    EXPECT_EQ(canvas.rectangles[1].bottom, 8.0);
}

TEST(ReferenceLine, RunsAcrossThePlotWithItsLabel)
{
    ChartModel model;
    auto *line = new TReferenceLine(&model);
    line->setValue(3);
    line->setLabel("π");
    RecordingCanvas canvas;
    line->paint(canvas);
    EXPECT_EQ(canvas.lines, 1);
    EXPECT_EQ(canvas.texts, std::vector<std::string>{"π"});
    EXPECT_THROW(line->setValue(nan), Exception);
    // Not shown on a logarithmic axis: nothing drawn.
    line->setValue(-1);
    RecordingCanvas logarithmic;
    logarithmic.positiveOnly = true;
    line->paint(logarithmic);
    EXPECT_EQ(logarithmic.lines, 0);
}

} // namespace

#include "Exception.h"
#include "PaintCounter.h"
#include "TChart.h"
#include "main/SquareAndCircle.h"
#include "model/TChartShape.h"
#include "model/TPointSeries.h"
#include "render/ChartRenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

namespace {

// A chart set up as a picture of points over a square and its inscribed circle: fixed axes
// from -1.5 to 1.5, no legend, a clear back wall.
class ChartPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(400, 420);
        chart.Legend().SetVisible(false);
        chart.BackWall().Brush().SetStyle(bsClear);
        chart.SetView3D(false);
        chart.Title().Text().Clear();
        chart.Title().Font().SetSize(20);
        chart.Title().Text().Add("Points over shapes");
        square = new TChartShape(&chart);
        circle = new TChartShape(&chart);
        setUpSquareAndCircle(chart, *square, *circle);
        points = new TPointSeries(&chart);
        points->Pointer().SetStyle(psCircle);
        points->Marks().SetVisible(false);
    }

    QImage picture() { return chart.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QPoint at(double x, double y) const
    {
        return {chart.BottomAxis().CalcPosValue(x), chart.LeftAxis().CalcPosValue(y)};
    }
    static QRgb colourAt(const QImage &image, QPoint p) { return image.pixel(p) & 0xFFFFFFu; }
    QRgb background() const { return chart.palette().color(QPalette::Window).rgb() & 0xFFFFFFu; }
    // Whether the colour shows within one pixel of p: a raster circle may pass a pixel off.
    static bool showsNear(const QImage &image, QPoint p, QRgb colour)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (colourAt(image, p + QPoint(dx, dy)) == colour)
                    return true;
        return false;
    }

    TChart chart;
    TChartShape *square = nullptr;
    TChartShape *circle = nullptr;
    TPointSeries *points = nullptr;
};

constexpr QRgb black = 0x000000;
constexpr QRgb red = 0xFF0000;
constexpr QRgb green = 0x008000;
constexpr QRgb blue = 0x0000FF;
constexpr QRgb white = 0xFFFFFF;

TEST_F(ChartPicture, ShapesOutlinesLieOnTheirCorners)
{
    const QImage image = picture();
    // The square's four sides, away from where the circle touches them.
    EXPECT_EQ(colourAt(image, at(-1, 0.5)), black);
    EXPECT_EQ(colourAt(image, at(1, -0.5)), black);
    EXPECT_EQ(colourAt(image, at(0.5, 1)), black);
    EXPECT_EQ(colourAt(image, at(-0.5, -1)), black);
    // The circle where it touches the square (drawn later, so on top) and halfway round.
    EXPECT_TRUE(showsNear(image, at(-1, 0), green));
    EXPECT_TRUE(showsNear(image, at(0, 1), green));
    EXPECT_TRUE(showsNear(image, at(0.70710678, 0.70710678), green));
    EXPECT_TRUE(showsNear(image, at(-0.70710678, -0.70710678), green));
    // Inside, the shapes' white brushes; outside them, the clear wall shows the background.
    EXPECT_EQ(colourAt(image, at(0.3, 0.2)), white);
    EXPECT_EQ(colourAt(image, at(-0.95, 0.95)), white);
    EXPECT_EQ(colourAt(image, at(-1.3, 1.2)), background());
}

TEST_F(ChartPicture, PointsShowInTheirOwnColours)
{
    points->AddXY(0.25, -0.3, "", clRed);
    points->AddXY(1.25, 1.2, "", clBlue);
    points->AddXY(-0.9, 0.9, "", clBlue);
    const QImage image = picture();
    EXPECT_EQ(colourAt(image, at(0.25, -0.3)), red);
    EXPECT_EQ(colourAt(image, at(1.25, 1.2)), blue);
    EXPECT_EQ(colourAt(image, at(-0.9, 0.9)), blue);
    // A marker is a few pixels across, not the whole neighbourhood.
    EXPECT_EQ(colourAt(image, at(0.25, -0.3) + QPoint(12, 0)), white);
}

TEST_F(ChartPicture, MarksNeverShow)
{
    points->Marks().SetVisible(true);
    points->AddXY(0.0, 0.0, "a label that would be seen", clRed);
    const QImage withMarks = picture();
    points->Marks().SetVisible(false);
    EXPECT_EQ(withMarks, picture());
}

TEST_F(ChartPicture, FixedAxesKeepTheirRangeWhateverThePoints)
{
    const QPoint low = at(-1.5, -1.5);
    const QPoint high = at(1.5, 1.5);
    const QRect plot = chart.ChartRect();
    EXPECT_EQ(low, plot.bottomLeft());
    EXPECT_EQ(high, plot.topRight());

    points->AddXY(100, -100, "", clRed);
    points->AddXY(-3e38, 3e38, "", clBlue);
    points->AddXY(0.5, 0.5, "", clRed);
    const QImage image = picture();
    EXPECT_EQ(at(-1.5, -1.5), low);
    EXPECT_EQ(at(1.5, 1.5), high);
    EXPECT_EQ(chart.axisMinimum(chart.BottomAxis()), -1.5);
    EXPECT_EQ(chart.axisMaximum(chart.LeftAxis()), 1.5);
    EXPECT_EQ(colourAt(image, at(0.5, 0.5)), red);
    // The far-away points are outside the picture, and nothing of them leaks to its edges.
    EXPECT_EQ(colourAt(image, plot.bottomRight() + QPoint(6, -40)), background());
}

TEST_F(ChartPicture, TitleStandsCentredAboveThePlot)
{
    const QImage image = picture();
    const int bandBottom = chart.ChartRect().top() - 12;
    int left = image.width();
    int right = -1;
    for (int y = 0; y < bandBottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "no title text above the plot";
    EXPECT_LE(std::abs((left + right) - (image.width() - 1)), 4);
    // The 20-point text spreads wide, not like an 8-point one.
    EXPECT_GT(right - left, 150);

    const int oneLine = chart.ChartRect().top();
    chart.Title().Text().Add("and a second line");
    EXPECT_GT(chart.ChartRect().top(), oneLine + 20);
    chart.Title().Text().Clear();
    EXPECT_LT(chart.ChartRect().top(), oneLine - 20);
}

TEST_F(ChartPicture, AxisLabelsStandAtTheTicks)
{
    const QImage image = picture();
    // Some dark label pixels left of every tick of the vertical axis, and none between.
    const int labelRight = chart.ChartRect().left() - 6;
    auto darkInRow = [&](int y) {
        for (int x = 0; x < labelRight; ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
        return false;
    };
    for (double v : {-1.5, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5})
        EXPECT_TRUE(darkInRow(at(0, v).y())) << v;
    for (double v : {-1.25, -0.75, -0.25, 0.25, 0.75, 1.25})
        EXPECT_FALSE(darkInRow(at(0, v).y())) << v;
}

TEST_F(ChartPicture, LegendTakesRoomOnlyWhenVisible)
{
    const QRect hidden = chart.ChartRect();
    QImage image = picture();
    for (int y = hidden.top(); y < hidden.bottom(); ++y)
        for (int x = hidden.right() + 3; x < image.width(); ++x)
            ASSERT_EQ(colourAt(image, QPoint(x, y)), background()) << x << "," << y;

    chart.Legend().SetVisible(true);
    const QRect shown = chart.ChartRect();
    EXPECT_LT(shown.right(), hidden.right() - 30);
    image = picture();
    int dark = 0;
    for (int y = shown.top(); y < shown.bottom(); ++y)
        for (int x = shown.right() + 3; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);
}

TEST_F(ChartPicture, SolidBackWallFillsThePlot)
{
    chart.BackWall().Brush().SetColor(0x00C0FFFF);
    chart.BackWall().Brush().SetStyle(bsSolid);
    const QImage image = picture();
    EXPECT_EQ(colourAt(image, at(-1.3, 1.2)), 0xFFFFC0u);
    EXPECT_EQ(colourAt(image, at(0.3, 0.2)), white);
}

TEST_F(ChartPicture, PointsAddedAfterAPaintShowAfterTheNext)
{
    QImage image = picture();
    EXPECT_EQ(colourAt(image, at(0.1, 0.2)), white);
    points->AddXY(0.1, 0.2, "", clRed);
    image = picture();
    EXPECT_EQ(colourAt(image, at(0.1, 0.2)), red);
    points->AddXY(-0.4, -0.4, "", clBlue);
    points->AddXY(0.1, 0.2, "", clBlue);
    image = picture();
    EXPECT_EQ(colourAt(image, at(-0.4, -0.4)), blue);
    // The later point at the same place is on top.
    EXPECT_EQ(colourAt(image, at(0.1, 0.2)), blue);

    points->Clear();
    image = picture();
    EXPECT_EQ(colourAt(image, at(0.1, 0.2)), white);
    EXPECT_EQ(colourAt(image, at(-0.4, -0.4)), white);
}

// The picture built point by point over many paints is the one a full redraw makes.
TEST_F(ChartPicture, IncrementalPaintingMatchesAFullRedraw)
{
    QImage incremental;
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 20; ++column)
            points->AddXY(-1.4 + column * 0.14, -1.4 + row * 0.14, "",
                          (row + column) % 3 ? clRed : clBlue);
        incremental = picture();
        // Reading by index in between reorders the stored points.
        if (row == 7) {
            EXPECT_LE(points->XValue(0), points->XValue(points->Count() - 1));
        }
    }
    chart.resize(401, 420);
    picture();
    chart.resize(400, 420);
    EXPECT_EQ(picture(), incremental);
}

// Each point's marker is a filled circle (or square) of radius 2 around its pixel, clipped to
// the plot, the later points on top; a point whose pixel's last point had its colour lays no
// marker again. Checked against markers laid by hand over the picture without points, for
// points by the edges and corners, points on one pixel in changing colours, and enough of
// them that many markers are laid between two paints.
TEST_F(ChartPicture, MarkersLieInOrderClippedToThePlot)
{
    struct Case {
        const char *name;
        int count;
        int paints;
        TSeriesPointerStyle style;
    };
    for (const Case c :
         {Case{"few", 40, 1, psCircle}, Case{"many at once", 6000, 1, psCircle},
          Case{"many over paints", 6000, 7, psCircle}, Case{"squares", 3000, 3, psRectangle}}) {
        SCOPED_TRACE(c.name);
        points->Pointer().SetStyle(c.style);
        points->Clear();
        points->Pointer().SetVisible(false);
        QImage expected = picture();
        points->Pointer().SetVisible(true);
        picture();

        const QRect plot = chart.ChartRect();
        const QRgb colours[] = {clRed, clBlue, clGreen};
        std::uint32_t state = 12345;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        std::map<std::pair<int, int>, TColor> lastColour;
        QImage painted;
        for (int i = 0; i < c.count; ++i) {
            double x, y;
            switch (i % 4) {
            case 0: // anywhere in the axes' range, edges included
                x = -1.5 + 3.0 * (next() % 1001) / 1000;
                y = -1.5 + 3.0 * (next() % 1001) / 1000;
                break;
            case 1: // along an edge, or a little beyond it
                x = (next() % 2 ? 1.5 : -1.5) + 0.01 * (int(next() % 5) - 2);
                y = -1.5 + 3.0 * (next() % 101) / 100;
                if (next() % 2)
                    std::swap(x, y);
                break;
            default: // a few places taken again and again
                x = 0.1 * (next() % 3);
                y = -0.1 * (next() % 3);
                break;
            }
            const TColor colour = static_cast<TColor>(colours[next() % 3]);
            points->AddXY(x, y, "", colour);
            const QPoint centre = at(static_cast<float>(x), static_cast<float>(y));
            const auto last = lastColour.find({centre.x(), centre.y()});
            const bool same = last != lastColour.end() && last->second == colour;
            if (plot.contains(centre) && !same) {
                lastColour[{centre.x(), centre.y()}] = colour;
                const QRgb rgb = 0xFF000000u | (colour & 0xFFu) << 16 | (colour & 0xFF00u) |
                    (colour >> 16 & 0xFFu);
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if ((c.style == psRectangle || dx * dx + dy * dy <= 6) &&
                            plot.contains(centre + QPoint(dx, dy)))
                            expected.setPixel(centre + QPoint(dx, dy), rgb);
            }
            if ((i + 1) % (c.count / c.paints) == 0)
                painted = picture();
        }
        painted = picture();
        EXPECT_EQ(painted, expected);
    }
}

// A repaint of part of the chart paints that part as the whole picture has it, and nothing
// around it.
TEST_F(ChartPicture, PartOfThePicturePaintsAsTheWhole)
{
    for (int i = 0; i < 50; ++i)
        points->AddXY(-1.4 + i * 0.056, 1.3 - i * 0.05, "", i % 2 ? clRed : clBlue);
    const QImage whole = picture();
    const QRect plot = chart.ChartRect();
    const QRect parts[] = {plot, QRect(plot.center(), QSize(31, 17)),
                           QRect(0, 0, chart.width(), plot.top() + 5),
                           QRect(plot.right() - 10, plot.bottom() - 10, 40, 40), QRect(3, 3, 1, 1)};
    for (const QRect &part : parts) {
        SCOPED_TRACE(testing::Message() << part.x() << ", " << part.y() << " " << part.width()
                                        << "x" << part.height());
        QImage painted(chart.size(), QImage::Format_RGB32);
        painted.fill(Qt::magenta);
        // The part lands at the target offset.
        chart.render(&painted, part.topLeft(), QRegion(part), QWidget::DrawChildren);
        QImage expected(chart.size(), QImage::Format_RGB32);
        expected.fill(Qt::magenta);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (part.contains(x, y))
                    expected.setPixel(x, y, whole.pixel(x, y));
        EXPECT_EQ(painted, expected);
    }
}

TEST_F(ChartPicture, SeriesDrawInTheOrderTheyWereCreated)
{
    points->AddXY(1.2, -1.2, "", clBlue);
    auto *cover = new TChartShape(&chart);
    cover->SetX0(1.0);
    cover->SetX1(1.4);
    cover->SetY0(-1.4);
    cover->SetY1(-1.0);
    cover->Brush().SetColor(0x00FF00FF);
    QImage image = picture();
    EXPECT_EQ(colourAt(image, at(1.2, -1.2)), 0xFF00FFu);
    // Points added while a shape lies above them still end up beneath it.
    points->AddXY(1.3, -1.3, "", clRed);
    points->AddXY(-1.3, -1.3, "", clRed);
    image = picture();
    EXPECT_EQ(colourAt(image, at(1.3, -1.3)), 0xFF00FFu);
    EXPECT_EQ(colourAt(image, at(-1.3, -1.3)), red);
}

TEST_F(ChartPicture, HiddenPointerDrawsNoPoints)
{
    points->AddXY(0.3, 0.3, "", clRed);
    points->Pointer().SetVisible(false);
    EXPECT_EQ(colourAt(picture(), at(0.3, 0.3)), white);
    points->Pointer().SetVisible(true);
    EXPECT_EQ(colourAt(picture(), at(0.3, 0.3)), red);
}

TEST(ChartAutomaticAxes, TakeTheDataRange)
{
    TChart chart;
    chart.resize(300, 300);
    auto *points = new TPointSeries(&chart);
    points->AddXY(-3, 10, "", clRed);
    points->AddXY(5, 20, "", clRed);
    EXPECT_EQ(chart.axisMinimum(chart.BottomAxis()), -3.0);
    EXPECT_EQ(chart.axisMaximum(chart.BottomAxis()), 5.0);
    EXPECT_EQ(chart.axisMinimum(chart.LeftAxis()), 10.0);
    EXPECT_EQ(chart.axisMaximum(chart.LeftAxis()), 20.0);
    const QImage before = chart.grab().toImage();
    points->AddXY(8, 30, "", clBlue);
    EXPECT_EQ(chart.axisMaximum(chart.BottomAxis()), 8.0);
    EXPECT_EQ(chart.axisMaximum(chart.LeftAxis()), 30.0);
    // Margins leave the extreme markers whole inside the plot.
    const QRect plot = chart.ChartRect();
    EXPECT_GT(chart.BottomAxis().CalcPosValue(-3), plot.left());
    EXPECT_LT(chart.BottomAxis().CalcPosValue(8), plot.right());
    const QImage image = chart.grab().toImage();
    EXPECT_EQ(image.pixel(chart.BottomAxis().CalcPosValue(8), chart.LeftAxis().CalcPosValue(30)) &
                  0xFFFFFFu,
              blue);
    EXPECT_EQ(image.pixel(chart.BottomAxis().CalcPosValue(-3), chart.LeftAxis().CalcPosValue(10)) &
                  0xFFFFFFu,
              red);
}

// Live repaints come at least 20 times a second and never faster than the screen shows them.
TEST(ChartLiveRepaint, IntervalFitsTheScreen)
{
    TChart chart;
    chart.resize(300, 300);
    chart.show();
    QApplication::processEvents();
    ASSERT_NE(chart.screen(), nullptr);
    const double hz = chart.screen()->refreshRate();
    const int interval = chart.liveRepaintInterval();
    EXPECT_LE(interval, 50);
    if (hz >= 20) {
        EXPECT_GE(interval, 1000.0 / hz);
    }
}

TEST(ChartLiveRepaint, PointsShowWithoutAskingAndNotOnEveryAdd)
{
    TChart chart;
    chart.resize(300, 300);
    auto *points = new TPointSeries(&chart);
    chart.show();
    QApplication::processEvents();

    PaintCounter counter;
    chart.installEventFilter(&counter);

    // Like a long run: points, and an event pass every 100 of them.
    const int interval = chart.liveRepaintInterval();
    EXPECT_GE(interval, 17);
    EXPECT_LE(interval, 50);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 200000; ++i) {
        points->AddXY(i % 1000, i / 1000, "", clRed);
        if (i % 100 == 0)
            QApplication::processEvents();
    }
    // No more paints than the repaint interval allows over the time it took (not one per
    // event pass, which would be 2000).
    EXPECT_LE(counter.paints, clock.elapsed() / interval + 2);

    // The last points show without anyone asking for a repaint.
    const int paintsAfterRun = counter.paints;
    QElapsedTimer wait;
    wait.start();
    while (counter.paints == paintsAfterRun && wait.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GT(counter.paints, paintsAfterRun);
}

} // namespace

// Scaled, the chart is laid out for its size divided by the scale and drawn at the screen's
// resolution times the scale: the picture of the chart half as large at twice the ratio, with
// the values landing where that picture has them, in the widget's pixels.
TEST_F(ChartPicture, ScaledIsTheSmallerChartDrawnAtAHigherRatio)
{
    points->AddXY(0.5, 0.5, "", clRed);
    points->AddXY(-0.75, 0.25, "", clBlue);
    chart.resize(600, 640);
    const QImage plain = picture();
    const QRect plainPlot = chart.ChartRect();
    chart.setScale(2);
    ASSERT_EQ(chart.layoutSize(), QSizeF(300, 320));
    const QImage scaled = picture();
    EXPECT_NE(scaled, plain);

    QImage expected(600, 640, QImage::Format_RGB32);
    expected.setDevicePixelRatio(1);
    {
        QPainter painter(&expected);
        painter.scale(2, 2);
        RenderOptions options;
        ChartRenderer::render(chart.model(), chart.chartStyle(), painter, QSizeF(300, 320), 2.0,
                              options);
    }
    EXPECT_EQ(scaled, expected);
    // The plot is smaller, as the margins and labels around it doubled; the points land on it.
    EXPECT_LT(chart.ChartRect().width(), plainPlot.width());
    EXPECT_EQ(colourAt(scaled, at(0.5, 0.5)), red);
    EXPECT_EQ(colourAt(scaled, at(-0.75, 0.25)), blue);
    EXPECT_THROW(chart.setScale(0.1), Exception);
    chart.setScale(1);
    EXPECT_EQ(picture(), plain);
}

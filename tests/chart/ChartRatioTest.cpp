// The chart at pixel ratios other than 1, drawn through the renderer onto images of that ratio:
// the picture at ratio r is the picture at 1 scaled by r. Text, ticks, lines and margins grow
// with r to within a pixel or two of text metrics; a marker's area grows as r squared, at a
// whole r as blocks of whole pixels, at any other its edge pixels blended by their share; the
// outlines of square and circle stay unblended where their pens are a whole number of device
// pixels wide.
#include "FixedAxes.h"
#include "TChart.h"
#include "main/SquareAndCircle.h"
#include "model/TChartShape.h"
#include "model/TPointSeries.h"
#include "render/ChartRenderer.h"
#include "render/PointsLayer.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The darkest pixels' bounding box within area: text, ticks and lines on the background.
QRect inkIn(const QImage &image, const QRect &area, int darkerThan = 128)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < darkerThan)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The picture of a point series over a square and its circle, as the program shows one, with
// the window's font given in pixels.
class AtRatio : public ::testing::TestWithParam<qreal> {
protected:
    void SetUp() override
    {
        chart.resize(400, 420);
        QFont font;
        font.setPixelSize(11);
        chart.setFont(font);
        chart.Legend().SetVisible(false);
        chart.BackWall().Brush().SetStyle(bsClear);
        chart.Title().Text().Clear();
        chart.Title().Font().SetSize(20);
        chart.Title().Text().Add("Points over shapes");
        shapes = {new TChartShape(&chart), new TChartShape(&chart)};
        setUpSquareAndCircle(chart, *shapes[0], *shapes[1]);
        for (TChartShape *shape : shapes)
            shape->Brush().SetStyle(bsClear);
        points = new TPointSeries(&chart);
        points->Marks().SetVisible(false);
    }

    QImage rendered(qreal ratio)
    {
        QImage image((QSizeF(chart.size()) * ratio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        ChartRenderer::render(chart.model(), chart.chartStyle(), painter, QSizeF(chart.size()),
                              ratio);
        return image;
    }

    ChartLayout layoutAt(qreal ratio)
    {
        ChartRenderer renderer(chart.model());
        renderer.setStyle(chart.chartStyle());
        renderer.setTarget(QSizeF(chart.size()), ratio);
        return renderer.layout();
    }

    QRgb background() const { return chart.palette().color(QPalette::Window).rgb() | 0xFF000000u; }

    TChart chart;
    std::vector<TChartShape *> shapes;
    TPointSeries *points = nullptr;
};

// What text and frame measure at a ratio, in device pixels: the ink of the title, of the
// horizontal axis' labels and of the vertical axis' labels, the plotting area, the frame's
// line and the ticks' length.
struct Measures {
    QRect title;
    QRect bottomLabels;
    QRect leftLabels;
    QRect zeroLabel;
    QRect plot;
    int frameWidth = 0;
    int tickLength = 0;
};

TEST_P(AtRatio, TextTicksAndMarginsGrowWithTheRatio)
{
    const qreal r = GetParam();
    auto measure = [this](qreal ratio) {
        const QImage image = rendered(ratio);
        const ChartLayout l = layoutAt(ratio);
        const QRect &p = l.plot;
        Measures m;
        m.plot = p;
        m.title = inkIn(image, QRect(0, 0, image.width(), p.top() - 2 * l.lineWidth));
        m.bottomLabels = inkIn(image,
                               QRect(0, p.bottom() + l.tickLength + 1, image.width(),
                                     image.height() - p.bottom() - l.tickLength - 1));
        m.leftLabels = inkIn(image, QRect(0, 0, p.left() - l.tickLength - 1, p.bottom() + 1));
        // The vertical axis' label "0" alone.
        const int zero = l.y.devicePixel(0.0);
        m.zeroLabel =
            inkIn(image,
                  QRect(0, zero - static_cast<int>(l.labelHeight), p.left() - l.tickLength - 1,
                        2 * static_cast<int>(l.labelHeight)));
        // The frame's line left of the plotting area, halfway down it between grid lines.
        const int y = (p.top() + p.center().y()) / 2 + 3;
        for (int x = p.left() - 1; x >= 0 && qGray(image.pixel(x, y)) < 128; --x)
            ++m.frameWidth;
        // The tick of the horizontal axis' first label, below the frame.
        const int tickX = l.x.devicePixel(-1.5);
        for (int ty = p.bottom() + 1; ty < image.height() && qGray(image.pixel(tickX, ty)) < 128;
             ++ty)
            ++m.tickLength;
        return m;
    };
    const Measures one = measure(1.0);
    const Measures at = measure(r);
    ASSERT_FALSE(one.title.isEmpty());
    ASSERT_FALSE(one.bottomLabels.isEmpty());
    ASSERT_FALSE(one.leftLabels.isEmpty());

    // Text: heights of a line within two device pixels of the scaled picture's, which the
    // glyphs' hinting and rounding to pixels allow; the ends of a line within two more per
    // logical pixel, as each label is placed on a whole pixel, and two per cent of its width
    // more, as each glyph's advance is rounded to whole pixels at each size.
    for (auto [a, b] :
         {std::pair{at.title, one.title}, std::pair{at.bottomLabels, one.bottomLabels},
          std::pair{at.zeroLabel, one.zeroLabel}})
        EXPECT_LE(std::abs(a.height() - r * b.height()), 2.0) << a.height() << " " << b.height();
    for (auto [a, b] :
         {std::pair{at.title, one.title}, std::pair{at.bottomLabels, one.bottomLabels},
          std::pair{at.leftLabels, one.leftLabels}, std::pair{at.zeroLabel, one.zeroLabel}}) {
        const double across = 2.0 + r + 0.02 * r * b.width();
        const double down = 2.0 + r;
        EXPECT_LE(std::abs(a.left() - r * b.left()), across) << a.left() << " " << b.left();
        EXPECT_LE(std::abs(a.right() + 1 - r * (b.right() + 1)), across)
            << a.right() << " " << b.right();
        EXPECT_LE(std::abs(a.top() - r * b.top()), down) << a.top() << " " << b.top();
        EXPECT_LE(std::abs(a.bottom() + 1 - r * (b.bottom() + 1)), down)
            << a.bottom() << " " << b.bottom();
    }
    // Margins: where the plotting area lies, within the rounding of each of its parts.
    for (auto [a, b] :
         {std::pair{at.plot.left(), one.plot.left()}, std::pair{at.plot.top(), one.plot.top()},
          std::pair{at.plot.right() + 1, one.plot.right() + 1},
          std::pair{at.plot.bottom() + 1, one.plot.bottom() + 1}})
        EXPECT_LE(std::abs(a - r * b), 3.0) << a << " " << b;
    // Lines a logical pixel wide become the nearest whole number of device pixels; the ticks
    // four logical pixels long.
    EXPECT_EQ(one.frameWidth, 1);
    EXPECT_EQ(at.frameWidth, std::max(1L, std::lround(r)));
    EXPECT_EQ(one.tickLength, 4);
    EXPECT_EQ(at.tickLength, std::lround(4 * r));
}

// The share of a marker's colour in each pixel around a point, from how far its green falls
// from the background's: red and blue markers have none.
struct Coverage {
    double area = 0.0;
    QPointF centre;
    bool blended = false;
    // The pixels it touches, from the top left of their bounding box.
    std::set<std::pair<int, int>> pixels;
};

Coverage coverageAround(const QImage &image, QPoint centre, int reach, QRgb background)
{
    Coverage c;
    double sumX = 0.0;
    double sumY = 0.0;
    for (int y = centre.y() - reach; y <= centre.y() + reach; ++y)
        for (int x = centre.x() - reach; x <= centre.x() + reach; ++x) {
            const double share = (qGreen(background) - qGreen(image.pixel(x, y))) /
                static_cast<double>(qGreen(background));
            if (share <= 0.0)
                continue;
            c.area += share;
            sumX += share * (x + 0.5);
            sumY += share * (y + 0.5);
            c.blended = c.blended || share < 0.99;
            c.pixels.insert({x, y});
        }
    if (c.area > 0)
        c.centre = QPointF(sumX / c.area, sumY / c.area);
    int left = centre.x() + reach;
    int top = centre.y() + reach;
    for (auto [x, y] : c.pixels) {
        left = std::min(left, x);
        top = std::min(top, y);
    }
    std::set<std::pair<int, int>> fromCorner;
    for (auto [x, y] : c.pixels)
        fromCorner.insert({x - left, y - top});
    c.pixels = std::move(fromCorner);
    return c;
}

TEST_P(AtRatio, MarkersKeepTheirShapeAndGrowInAreaAsTheRatioSquared)
{
    const qreal r = GetParam();
    for (TChartShape *shape : shapes)
        delete shape;
    shapes.clear();
    // Points well apart and off the grid lines, on the background.
    const std::vector<QPointF> at = {{-0.75, 0.75}, {0.25, 0.25}, {0.8, -0.3}, {-0.35, -1.2}};
    for (const QPointF &p : at)
        points->AddXY(p.x(), p.y(), "", clRed);

    for (TSeriesPointerStyle style : {psRectangle, psCircle}) {
        points->Pointer().SetStyle(style);
        auto measure = [&](qreal ratio) {
            const QImage image = rendered(ratio);
            const ChartLayout l = layoutAt(ratio);
            std::vector<Coverage> found;
            for (const QPointF &p : at) {
                const QPoint pixel(l.x.devicePixel(p.x()), l.y.devicePixel(p.y()));
                found.push_back(coverageAround(image, pixel, 3 * l.markerRadius, background()));
                // Centred on the point's pixel, to within a pixel.
                EXPECT_LE(std::abs(found.back().centre.x() - (pixel.x() + 0.5)), 1.0);
                EXPECT_LE(std::abs(found.back().centre.y() - (pixel.y() + 0.5)), 1.0);
            }
            return found;
        };
        const std::vector<Coverage> one = measure(1.0);
        const std::vector<Coverage> scaled = measure(r);
        // At 1 a square of 5 x 5 pixels, a circle of 21, every pixel of them whole.
        for (const Coverage &c : one) {
            EXPECT_DOUBLE_EQ(c.area, style == psRectangle ? 25.0 : 21.0);
            EXPECT_FALSE(c.blended);
        }
        // The shares come from 16 x 16 samples a pixel, kept in bytes, over an edge of some
        // 40 pixels at ratio 1.75: a few hundredths of a pixel off in all, under one per cent
        // of the square root of the area.
        for (std::size_t i = 0; i < at.size(); ++i) {
            EXPECT_NEAR(std::sqrt(scaled[i].area) / std::sqrt(one[i].area), r, 0.01 * r)
                << "style " << style << ", point " << i << ": " << scaled[i].area;
            const double side = 5 * r;
            if (r == std::floor(r)) {
                // At a whole ratio the marker at 1, each pixel a block of r x r whole pixels:
                // crisp, and its area exactly r squared times the design's.
                EXPECT_FALSE(scaled[i].blended) << i;
                EXPECT_DOUBLE_EQ(scaled[i].area, r * r * one[i].area) << i;
                const int n = static_cast<int>(r);
                std::set<std::pair<int, int>> blocks;
                for (auto [x, y] : one[i].pixels)
                    for (int sy = 0; sy < n; ++sy)
                        for (int sx = 0; sx < n; ++sx)
                            blocks.insert({x * n + sx, y * n + sy});
                EXPECT_EQ(scaled[i].pixels, blocks) << "style " << style << ", point " << i;
            } else if (style == psRectangle && side == std::floor(side)) {
                // A square whose side is a whole number of device pixels has no blended edge.
                EXPECT_FALSE(scaled[i].blended) << i;
            } else {
                EXPECT_TRUE(scaled[i].blended) << i;
            }
        }
    }
}

TEST_P(AtRatio, PensKeepTheirWidthAndWholeWidthsStayUnblended)
{
    const qreal r = GetParam();
    const QImage image = rendered(r);
    const ChartLayout l = layoutAt(r);
    const QRgb black = 0xFF000000u;
    const QRgb green = 0xFF008000u;
    const QRgb grid = 0xFFC0C0C0u;

    // Across the square's left side between grid lines, away from the circle: its pen, two
    // logical pixels wide, as the share of black in the pixels it crosses.
    const int y = l.y.devicePixel(0.75);
    const int x = l.x.devicePixel(-1.0);
    double width = 0.0;
    for (int dx = -6 * l.lineWidth; dx <= 6 * l.lineWidth; ++dx)
        width += (qGray(background()) - qGray(image.pixel(x + dx, y))) /
            static_cast<double>(qGray(background()));
    const double pen = 2 * r;
    if (pen == std::floor(pen))
        EXPECT_DOUBLE_EQ(width, pen);
    else
        // Smoothed: a half pixel more or less where the edges fall between pixels.
        EXPECT_NEAR(width, pen, 0.5);

    // Where the pens are whole device pixels wide, every pixel of the plotting area has one of
    // the picture's own colours: nothing along square and circle is blended.
    if (pen != std::floor(pen))
        return;
    std::set<QRgb> colours;
    for (int py = l.plot.top(); py <= l.plot.bottom(); ++py)
        for (int px = l.plot.left(); px <= l.plot.right(); ++px)
            colours.insert(image.pixel(px, py));
    for (QRgb c : colours)
        EXPECT_TRUE(c == background() || c == black || c == green || c == grid) << std::hex << c;
    EXPECT_TRUE(colours.count(green) == 1 && colours.count(black) == 1);
}

INSTANTIATE_TEST_SUITE_P(Ratios, AtRatio, ::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0, 3.0),
                         [](const ::testing::TestParamInfo<qreal> &info) {
                             std::string name = "at";
                             name += std::to_string(std::lround(info.param * 100));
                             return name;
                         });

} // namespace

namespace {

// The blended markers, a point at a time or all at once, whole or clipped at the plotting
// area's edge: the same pixels.
class BlendedMarkers : public ::testing::TestWithParam<TSeriesPointerStyle> {
protected:
    void SetUp() override
    {
        fixAxes(chart, 0, 100);
        points = new TPointSeries(&chart);
        points->Pointer().SetStyle(GetParam());
    }

    TChart chart;
    TPointSeries *points = nullptr;
};

TEST_P(BlendedMarkers, OverlappingOnesDrawnAsTheyComeOrAllAtOnceGiveOnePicture)
{
    ChartRenderer live(chart.model());
    live.setStyle(chart.chartStyle());
    live.setTarget(QSizeF(300, 300), 1.5);
    live.updatePicture();
    // Overlapping markers of three colours, each pixel changing hands more than once.
    const TColor colours[] = {clRed, clBlue, clGreen};
    for (int i = 0; i < 60; ++i) {
        points->AddXY(40 + (i * 7) % 20 * 0.4, 40 + (i * 11) % 20 * 0.4, "", colours[i % 3]);
        if (i % 7 == 0)
            live.updatePicture();
    }
    live.updatePicture();

    ChartRenderer whole(chart.model());
    whole.setStyle(chart.chartStyle());
    whole.setTarget(QSizeF(300, 300), 1.5);
    whole.updatePicture();
    EXPECT_EQ(live.picture(), whole.picture());
}

TEST_P(BlendedMarkers, AtTheEdgeTheSameMarkerClipped)
{
    PointsLayer layer;
    const QRect plot(10, 10, 60, 60);
    // One pixel a unit, from the plotting area's left and top.
    const PixelMapping mapping{1.0, 10.5, 1.0, 10.5};
    QImage inside(80, 80, QImage::Format_RGB32);
    inside.fill(Qt::white);
    QImage edge = inside;
    points->AddXY(30, 30, "", clRed);
    layer.reset(plot, mapping, GetParam(), 2, 1.75);
    layer.replay(*points, inside);
    points->Clear();
    points->AddXY(1, 2, "", clRed);
    layer.reset(plot, mapping, GetParam(), 2, 1.75);
    layer.replay(*points, edge);
    int compared = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            const QPoint near = QPoint(11, 12) + QPoint(dx, dy);
            if (!plot.contains(near)) {
                EXPECT_EQ(edge.pixel(near), 0xFFFFFFFFu) << dx << "," << dy;
                continue;
            }
            EXPECT_EQ(edge.pixel(near), inside.pixel(QPoint(40, 40) + QPoint(dx, dy)))
                << dx << "," << dy;
            compared += edge.pixel(near) != 0xFFFFFFFFu;
        }
    EXPECT_GT(compared, 10);
}

INSTANTIATE_TEST_SUITE_P(Styles, BlendedMarkers, ::testing::Values(psRectangle, psCircle));

} // namespace

// The chart as the window sets it up, and as it looks in a headless grab of the window before
// and after the first run of 1000 points: the points in their colours where they must land, the
// square's and the circle's outlines, the title.
#include "ShownForm.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>

namespace {

TEST(ChartSetup, TitleLegendWallAndAxesAreSetUp)
{
    TForm1 form(nullptr);
    TChart &chart = *form.Chart1;
    ASSERT_EQ(chart.Title().Text().Count(), 1);
    EXPECT_EQ(chart.Title().Text()[0], "Find Circle Area using random numbers");
    EXPECT_EQ(chart.Title().Font().Size(), 20);
    EXPECT_FALSE(chart.Legend().Visible());
    EXPECT_EQ(chart.BackWall().Brush().Color(), clWhite);
    EXPECT_EQ(chart.BackWall().Brush().Style(), bsClear);
    EXPECT_FALSE(chart.View3D());
    for (TChartAxis *axis : {&chart.BottomAxis(), &chart.LeftAxis()}) {
        EXPECT_FALSE(axis->Automatic());
        EXPECT_EQ(axis->Minimum(), -1.5);
        EXPECT_EQ(axis->Maximum(), 1.5);
        EXPECT_EQ(axis->DesiredIncrement(), 0.5);
    }
}

TEST(ChartSetup, SeriesAreTheSquareTheCircleAndThePointsInThatOrder)
{
    TForm1 form(nullptr);
    ASSERT_EQ(form.Chart1->SeriesCount(), 3);
    EXPECT_EQ(form.Chart1->Series(0), form.Series1);
    EXPECT_EQ(form.Chart1->Series(1), form.Series2);
    EXPECT_EQ(form.Chart1->Series(2), form.Series3);

    struct ShapeCase {
        TChartShape *shape;
        TChartShapeStyle style;
        TColor outline;
    };
    for (const ShapeCase &c : {ShapeCase{form.Series1, chasRectangle, clBlack},
                               ShapeCase{form.Series2, chasCircle, clGreen}}) {
        SCOPED_TRACE(c.shape == form.Series1 ? "Series1" : "Series2");
        EXPECT_EQ(c.shape->Style(), c.style);
        EXPECT_EQ(c.shape->X0(), -1);
        EXPECT_EQ(c.shape->X1(), 1);
        EXPECT_EQ(c.shape->Y0(), -1);
        EXPECT_EQ(c.shape->Y1(), 1);
        EXPECT_EQ(c.shape->Pen().Width(), 2);
        EXPECT_EQ(c.shape->Pen().Color(), c.outline);
        EXPECT_EQ(c.shape->Brush().Color(), clWhite);
        EXPECT_EQ(c.shape->SeriesColor(), clWhite);
        EXPECT_FALSE(c.shape->Marks().Visible());
    }

    const TPointSeries &points = *form.Series3;
    EXPECT_EQ(points.Count(), 0);
    EXPECT_EQ(points.SeriesColor(), clRed);
    EXPECT_FALSE(form.Series3->Marks().Visible());
    EXPECT_EQ(points.Pointer().Style(), psCircle);
    EXPECT_TRUE(points.Pointer().Visible());
    EXPECT_TRUE(points.Pointer().InflateMargins());
}

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }
bool isBlack(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isGreen(QRgb c) { return qGreen(c) > 100 && qRed(c) < 60 && qBlue(c) < 60; }

// The window grabbed headless, read at places given in axis values.
class WindowPicture {
public:
    explicit WindowPicture(TForm1 &form)
        : form_(form), image_(form.grab().toImage().convertToFormat(QImage::Format_RGB32))
    {}

    QPoint at(double x, double y) const
    {
        const QPoint inChart(form_.Chart1->BottomAxis().CalcPosValue(x),
                             form_.Chart1->LeftAxis().CalcPosValue(y));
        return form_.Chart1->mapTo(&form_, inChart);
    }
    QRgb pixel(QPoint p) const { return image_.pixel(p); }
    // Whether some pixel within one of p has the colour.
    bool near(QPoint p, bool (*colour)(QRgb)) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (colour(image_.pixel(p + QPoint(dx, dy))))
                    return true;
        return false;
    }
    int countInChart(bool (*colour)(QRgb)) const
    {
        const QRect chart(form_.Chart1->mapTo(&form_, QPoint(0, 0)), form_.Chart1->size());
        int count = 0;
        for (int y = chart.top(); y <= chart.bottom(); ++y)
            for (int x = chart.left(); x <= chart.right(); ++x)
                count += colour(image_.pixel(x, y));
        return count;
    }
    // Walks from `from` by `step` to the first black pixel, as far as `limit` steps.
    std::optional<QPoint> firstBlack(QPoint from, QPoint step, int limit) const
    {
        for (QPoint p = from; limit-- > 0; p += step)
            if (isBlack(image_.pixel(p)))
                return p;
        return std::nullopt;
    }

private:
    TForm1 &form_;
    QImage image_;
};

// Where the points of the series land in the window.
std::vector<QPoint> pointPlaces(const TForm1 &form, const WindowPicture &picture)
{
    std::vector<QPoint> places;
    for (int i = 0; i < form.Series3->Count(); ++i)
        places.push_back(picture.at(form.Series3->XValue(i), form.Series3->YValue(i)));
    return places;
}

bool coveredByAPoint(QPoint p, const std::vector<QPoint> &points)
{
    return std::any_of(points.begin(), points.end(), [p](QPoint q) {
        return std::abs(q.x() - p.x()) <= 4 && std::abs(q.y() - p.y()) <= 4;
    });
}

// The median of the first black pixels met walking from the square's middle line outwards, so
// that a point sitting on the outline here and there does not count.
int outlineAt(const WindowPicture &picture, bool horizontal, int sign)
{
    std::vector<int> found;
    for (int i = -10; i <= 10; ++i) {
        const double across = i * 0.05;
        const QPoint from = horizontal ? picture.at(0, across) : picture.at(across, 0);
        const QPoint step = horizontal ? QPoint(sign, 0) : QPoint(0, sign);
        if (const auto black = picture.firstBlack(from, step, 2000))
            found.push_back(horizontal ? black->x() : black->y());
    }
    if (found.empty())
        return -1;
    std::nth_element(found.begin(), found.begin() + found.size() / 2, found.end());
    return found[found.size() / 2];
}

using ChartPicture = FromProcessStart;

TEST_F(ChartPicture, BeforeAnyRunShowsTheSquareAndTheCircleAlone)
{
    ASSERT_EQ((*form)->size(), QSize(947, 723));
    const WindowPicture picture(**form);
    EXPECT_EQ(picture.countInChart(isRed), 0);
    EXPECT_EQ(picture.countInChart(isBlue), 0);
    EXPECT_GT(picture.countInChart(isGreen), 0);
    EXPECT_TRUE(picture.near(picture.at(-1, -0.5), isBlack));
    EXPECT_TRUE(picture.near(picture.at(0, -1), isGreen) ||
                picture.near(picture.at(0, -1), isBlack));
}

TEST_F(ChartPicture, AfterTheFirstRunOf1000ShowsEachPointInItsColourOverTheOutlines)
{
    TForm1 &window = **form;
    ASSERT_EQ(window.size(), QSize(947, 723));
    form->clickRun();
    ASSERT_EQ(window.Series3->Count(), 1000);
    const WindowPicture picture(window);

    // The axes' mapping agrees with where the square's outline is drawn.
    const QPoint lowerLeft = picture.at(-1, -1);
    const QPoint upperRight = picture.at(1, 1);
    EXPECT_NEAR(outlineAt(picture, true, -1), lowerLeft.x(), 1);
    EXPECT_NEAR(outlineAt(picture, true, +1), upperRight.x(), 1);
    EXPECT_NEAR(outlineAt(picture, false, -1), upperRight.y(), 1);
    EXPECT_NEAR(outlineAt(picture, false, +1), lowerLeft.y(), 1);

    // Point 0 of the run lies inside, point 642 (its y from the generator's clamp) outside.
    EXPECT_TRUE(isRed(picture.pixel(picture.at(-0.16800129, -0.81607020))));
    EXPECT_TRUE(isBlue(picture.pixel(picture.at(0.027518034, 0.99999976))));

    const std::vector<QPoint> points = pointPlaces(window, picture);
    int outlineChecked = 0;
    for (int i = -9; i <= 9; ++i) {
        if (std::abs(i) < 3)
            continue; // where the circle, drawn later, touches the square
        const double t = i * 0.1;
        for (const QPoint edge :
             {picture.at(t, -1), picture.at(t, 1), picture.at(-1, t), picture.at(1, t)}) {
            if (coveredByAPoint(edge, points))
                continue;
            ++outlineChecked;
            EXPECT_TRUE(picture.near(edge, isBlack))
                << "square at " << edge.x() << ", " << edge.y();
        }
    }
    int circleChecked = 0;
    for (int degrees = 0; degrees < 360; degrees += 5) {
        if (degrees % 90 < 20 || degrees % 90 > 70)
            continue; // where the circle meets the square
        const double angle = degrees * std::numbers::pi / 180;
        const QPoint rim = picture.at(std::cos(angle), std::sin(angle));
        if (coveredByAPoint(rim, points))
            continue;
        ++circleChecked;
        EXPECT_TRUE(picture.near(rim, isGreen)) << "circle at " << degrees << " degrees";
    }
    EXPECT_GT(outlineChecked, 12);
    EXPECT_GT(circleChecked, 10);

    ASSERT_EQ(window.Chart1->Title().Text().Count(), 1);
    EXPECT_EQ(window.Chart1->Title().Text()[0], "Find Circle Area using random numbers");
}

} // namespace

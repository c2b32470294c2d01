// Values ringed and text shown over the chart: on the screen only, where the values land, the
// text in the corner where it covers the fewest points, and gone again when cleared; the
// chart's own picture never holds them.
#include "FixedAxes.h"
#include "TChart.h"
#include "model/TPointSeries.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QImage onScreen(TChart &chart)
{
    chart.repaint();
    return chart.screen()
        ->grabWindow(chart.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(QRect(QPoint(0, 0), chart.size()));
}

TEST(MarkedValues, AreRingedOnScreenOnlyWhereTheyLand)
{
    TChart chart;
    chart.resize(300, 320);
    fixAxes(chart, -1.0, 1.0);
    auto *points = new TPointSeries(&chart);
    points->AddXY(0.5, 0.5, "", clRed);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    const QImage plain = onScreen(chart);
    ASSERT_EQ(plain, chart.shownPicture().convertToFormat(QImage::Format_RGB32));

    chart.setMarkedValues({QPointF(-0.5, -0.25)});
    const QImage marked = onScreen(chart);
    const QPoint at(chart.CalcPosValue(chart.BottomAxis(), -0.5),
                    chart.CalcPosValue(chart.LeftAxis(), -0.25));
    // Every pixel that changed lies within the ring's reach of the value, and some did.
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != marked.pixel(x, y)) {
                ++changed;
                EXPECT_LE(std::max(std::abs(x - at.x()), std::abs(y - at.y())), 12)
                    << x << ", " << y;
            }
    EXPECT_GT(changed, 10);
    // The chart's picture, for saving and copying, holds no ring.
    EXPECT_EQ(chart.shownPicture().convertToFormat(QImage::Format_RGB32), plain);

    chart.setMarkedValues({});
    EXPECT_EQ(onScreen(chart), plain);
}

TEST(OverlayText, StandsOnScreenOnlyInTheCornerWithTheFewestPoints)
{
    TChart chart;
    chart.resize(400, 400);
    fixAxes(chart, -1.0, 1.0);
    auto *points = new TPointSeries(&chart);
    // Points everywhere but near the bottom left corner.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            const double x = -0.975 + i * 0.05;
            const double y = -0.975 + j * 0.05;
            if (x > -0.3 || y > -0.3)
                points->AddXY(x, y, "", clRed);
        }
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    const QImage plain = onScreen(chart);

    chart.setOverlayText(QStringLiteral("Points: 1,500 of 2,000\nPaused"));
    const QImage shown = onScreen(chart);
    const QRect at = chart.overlayRect();
    ASSERT_FALSE(at.isEmpty());
    const QRect plot = chart.ChartRect();
    EXPECT_LT(at.center().x(), plot.center().x());
    EXPECT_GT(at.center().y(), plot.center().y());
    EXPECT_TRUE(plot.contains(at));
    EXPECT_NE(shown.copy(at), plain.copy(at));
    // Outside its panel the screen is as before, and no picture of the chart holds it.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!at.contains(x, y) && shown.pixel(x, y) != plain.pixel(x, y))
                ADD_FAILURE() << "changed at " << x << "," << y;
    EXPECT_EQ(chart.shownPicture().convertToFormat(QImage::Format_RGB32), plain);
    EXPECT_EQ(chart.grab().toImage().convertToFormat(QImage::Format_RGB32), plain);

    chart.setOverlayText(QString());
    EXPECT_EQ(onScreen(chart), plain);
    EXPECT_TRUE(chart.overlayRect().isEmpty());
}

} // namespace

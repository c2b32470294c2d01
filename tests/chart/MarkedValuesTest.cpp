// Values ringed over the chart: on the screen only, where the values land, and gone again when
// cleared; the chart's own picture never holds them.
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

} // namespace

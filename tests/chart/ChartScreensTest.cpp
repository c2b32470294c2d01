// The chart widget on screens of different pixel ratios, as a window moved between them sees
// it: three headless screens at 100, 150 and 200 %. After each move the chart lays itself out
// and paints anew at the screen's ratio, by itself, and shows what the renderer draws at it.
#include "PaintCounter.h"
#include "TChart.h"
#include "model/TChartShape.h"
#include "model/TPointSeries.h"
#include "render/ChartRenderer.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QImage renderedAt(const TChart &chart, qreal ratio)
{
    QImage image((QSizeF(chart.size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    ChartRenderer::render(chart.model(), chart.chartStyle(), painter, QSizeF(chart.size()), ratio);
    return image;
}

class OnScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 3);
        chart.resize(300, 320);
        QFont font;
        font.setPixelSize(11);
        chart.setFont(font);
        chart.Title().Text().Add("Moved between screens");
        auto *square = new TChartShape(&chart);
        square->SetX0(-1);
        square->SetY0(-1);
        square->SetX1(1);
        square->SetY1(1);
        square->Brush().SetStyle(bsClear);
        auto *points = new TPointSeries(&chart);
        points->Pointer().SetStyle(psCircle);
        for (int i = 0; i <= 30; ++i)
            points->AddXY(-1 + i / 15.0, (i % 7) / 3.5 - 1, "", i % 2 ? clRed : clBlue);
        chart.installEventFilter(&counter);
        chart.move(QGuiApplication::screens()[0]->geometry().topLeft() + QPoint(50, 50));
        chart.show();
        QApplication::processEvents();
    }

    QImage grabbed() { return chart.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    TChart chart;
    PaintCounter counter;
};

TEST_F(OnScreens, AMoveToAnotherRatioLaysOutAndPaintsAtIt)
{
    ASSERT_EQ(chart.devicePixelRatioF(), 1.0);
    const QImage atOne = grabbed();
    EXPECT_EQ(atOne, renderedAt(chart, 1.0));
    const QRect plotAtOne = chart.ChartRect();

    // Set on a screen, as a window manager does, and moved onto one by its position.
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (auto [screen, ratio] : {std::pair{screens[2], 2.0}, std::pair{screens[1], 1.5},
                                 std::pair{screens[0], 1.0}, std::pair{screens[2], 2.0}}) {
        counter.paints = 0;
        if (ratio == 1.5)
            chart.move(screen->geometry().topLeft() + QPoint(50, 50));
        else
            chart.windowHandle()->setScreen(screen);
        QApplication::processEvents();
        ASSERT_EQ(chart.devicePixelRatioF(), ratio);
        EXPECT_GT(counter.paints, 0) << ratio;
        const QImage shown = grabbed();
        EXPECT_EQ(shown.size(), (QSizeF(chart.size()) * ratio).toSize());
        EXPECT_EQ(shown, renderedAt(chart, ratio)) << ratio;
        // Where things are, in the widget's logical pixels, stays within a pixel or two of text metrics.
        const QRect plot = chart.ChartRect();
        for (auto [a, b] :
             {std::pair{plot.left(), plotAtOne.left()}, std::pair{plot.top(), plotAtOne.top()},
              std::pair{plot.right(), plotAtOne.right()},
              std::pair{plot.bottom(), plotAtOne.bottom()}})
            EXPECT_LE(std::abs(a - b), 2) << ratio << " " << a << " " << b;
    }
}

} // namespace

// Three screens of their own, whatever platform the environment names.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" CHART_SCREENS_CONFIG);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

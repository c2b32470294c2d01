// The drawer that draws a live series' newest points on a thread of its own, alone and inside
// a shown chart while points arrive.
#include "live/DrawingAhead.h"
#include "FixedAxes.h"
#include "TChart.h"
#include "model/TPointSeries.h"
#include "render/PointsLayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Points spread over the square from -1 to 1 in two colours, the same on every call.
class Scatter {
public:
    void addTo(TPointSeries &series, int count, TColor inside = clRed, TColor outside = clBlue)
    {
        for (int i = 0; i < count; ++i) {
            const double x = 2.0 * next() - 1.0;
            const double y = 2.0 * next() - 1.0;
            series.AddXY(x, y, "", x * x + y * y <= 1 ? inside : outside);
        }
    }

private:
    double next()
    {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }
    std::uint64_t state_ = 42;
};

// Waits, with the lock taken only to look, until the layer has drawn `count` points.
bool waitUntilDrawn(DrawingAhead &drawer, const PointsLayer &layer, int count)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        {
            const auto lock = drawer.hold();
            if (layer.drawnCount() >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct Picture {
    PointsLayer layer;
    QImage image{300, 300, QImage::Format_RGB32};

    explicit Picture(const TPointSeries &series)
    {
        image.fill(Qt::white);
        layer.reset(QRect(10, 10, 280, 280), PixelMapping{140, 150.5, -140, 150.5}, psCircle, 2);
        layer.replay(series, image);
    }
    QRgb *bits() { return reinterpret_cast<QRgb *>(image.bits()); }
    qsizetype stride() const { return image.bytesPerLine() / qsizetype(sizeof(QRgb)); }
};

TEST(DrawingAhead, DrawsThePublishedPointsAndNoMore)
{
    TPointSeries series(nullptr);
    Scatter scatter;
    scatter.addTo(series, 1000);
    Picture ahead(series), reference(series);
    // Points added after the layers' last paint, one of them in a colour new to them.
    scatter.addTo(series, 19000);
    series.AddXY(0.5, 0.5, "", clGreen);
    ahead.layer.learnAttributes(series);
    reference.layer.learnAttributes(series);

    DrawingAhead drawer;
    {
        const auto lock = drawer.hold();
        ASSERT_TRUE(
            drawer.arm(lock, ahead.layer, series.storedPoints(), ahead.bits(), ahead.stride()));
    }
    drawer.publish(12000);
    ASSERT_TRUE(waitUntilDrawn(drawer, ahead.layer, 12000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        const auto lock = drawer.hold();
        EXPECT_EQ(ahead.layer.drawnCount(), 12000);
        reference.layer.drawStored(series.storedPoints(), 12000, reference.bits(),
                                   reference.stride());
        EXPECT_EQ(ahead.image, reference.image);
    }

    // Disarmed, it draws nothing more whatever is published.
    {
        const auto lock = drawer.hold();
        drawer.disarm(lock);
        EXPECT_FALSE(drawer.isArmed(lock));
    }
    drawer.publish(series.Count());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        const auto lock = drawer.hold();
        EXPECT_EQ(ahead.layer.drawnCount(), 12000);
        ASSERT_TRUE(
            drawer.arm(lock, ahead.layer, series.storedPoints(), ahead.bits(), ahead.stride()));
    }
    // Armed again, it goes on from where the layer stands, through the new colour.
    drawer.publish(series.Count());
    ASSERT_TRUE(waitUntilDrawn(drawer, ahead.layer, series.Count()));
    drawer.stop();
    reference.layer.drawStored(series.storedPoints(), series.Count(), reference.bits(),
                               reference.stride());
    EXPECT_EQ(ahead.image, reference.image);
    EXPECT_EQ(ahead.image.pixel(QPoint(220, 80)) & 0xFFFFFFu, 0x008000u); // (0.5, 0.5), green
}

// A second run of as many points as the first, drawn by the chart's thread while slow and then
// left to the drawer: the count published at its end is the one the drawer last went to sleep
// on, and arming in between had set the count back without its hearing of it.
TEST(DrawingAhead, WakesForACountItSleptOnBefore)
{
    TPointSeries series(nullptr);
    Scatter scatter;
    scatter.addTo(series, 10);
    Picture ahead(series);
    scatter.addTo(series, 990);
    ahead.layer.learnAttributes(series);
    DrawingAhead drawer;
    {
        const auto lock = drawer.hold();
        ASSERT_TRUE(
            drawer.arm(lock, ahead.layer, series.storedPoints(), ahead.bits(), ahead.stride()));
    }
    drawer.publish(1000);
    ASSERT_TRUE(waitUntilDrawn(drawer, ahead.layer, 1000));
    // Asleep on 1000.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    series.Clear();
    for (int drawnHere = 1; drawnHere <= 120; ++drawnHere) {
        scatter.addTo(series, 1);
        const auto lock = drawer.hold();
        if (drawnHere == 1) {
            ahead.image.fill(Qt::white);
            ahead.layer.replay(series, ahead.image);
        } else {
            ahead.layer.addNewPoints(series, ahead.image);
        }
        ASSERT_TRUE(
            drawer.arm(lock, ahead.layer, series.storedPoints(), ahead.bits(), ahead.stride()));
        drawer.publish(series.Count());
    }
    scatter.addTo(series, 880);
    drawer.publish(1000);
    EXPECT_TRUE(waitUntilDrawn(drawer, ahead.layer, 1000));
    drawer.stop();
}

// Like a run of the program: points, and an event pass every 100 of them, into a shown chart.
void arrive(TPointSeries &series, Scatter &scatter, int count)
{
    for (int i = 0; i < count; i += 100) {
        scatter.addTo(series, 100);
        QApplication::processEvents();
    }
}

// Processes events until the chart has stopped repainting for a while.
void settle()
{
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QImage grabbed(TChart &chart)
{
    return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the screen shows of the chart's window: what its repaints put there, no more.
QImage onScreen(TChart &chart)
{
    return chart.screen()
        ->grabWindow(chart.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Widening the stored colour numbers (a second colour, a fifth) stops the drawer for a moment;
// it must start again at once, or the next repaint draws every point come meanwhile on the
// thread adding them.
TEST(ChartDrawingAhead, GoesOnAfterANewColourWidensTheStoredColours)
{
    TChart chart;
    chart.resize(400, 400);
    fixAxes(chart, -1.5, 1.5);
    auto *points = new TPointSeries(&chart);
    chart.show();
    QApplication::processEvents();

    const TColor colours[] = {clRed, clBlue, clGreen, clBlack, TColor(0x00FF00FF)};
    for (int i = 0; i < 5; ++i) {
        points->AddXY(-1 + 0.5 * i, 0.25 * i - 0.5, "", colours[i]);
        EXPECT_TRUE(chart.drawsAhead()) << "after colour " << i + 1;
    }
    Scatter scatter;
    arrive(*points, scatter, 20000);
    settle();
    EXPECT_EQ(onScreen(chart), grabbed(chart));
}

TEST(ChartDrawingAhead, LivePictureIsTheFullRedraws)
{
    TChart chart;
    chart.resize(500, 500);
    fixAxes(chart, -1.5, 1.5);
    auto *points = new TPointSeries(&chart);
    chart.show();
    QApplication::processEvents();

    Scatter scatter;
    arrive(*points, scatter, 150000);
    // A colour new to the picture part way through.
    for (int i = 0; i < 50000; i += 100) {
        scatter.addTo(*points, 100, clGreen, clBlue);
        QApplication::processEvents();
    }
    // Reading by index reorders the stored points while they are being drawn.
    EXPECT_LE(points->XValue(0), points->XValue(points->Count() - 1));
    arrive(*points, scatter, 100000);
    settle();
    const QImage afterFirst = grabbed(chart);
    // Without anyone asking, the screen came to show every point.
    EXPECT_EQ(onScreen(chart), afterFirst);

    // Cleared and filled again, as a second run does, with the window resized part way.
    points->Clear();
    arrive(*points, scatter, 100000);
    chart.resize(520, 480);
    arrive(*points, scatter, 50000);
    chart.resize(500, 500);
    arrive(*points, scatter, 50000);
    settle();
    const QImage live = grabbed(chart);
    EXPECT_NE(live, afterFirst);
    EXPECT_EQ(onScreen(chart), live);

    chart.resize(501, 500);
    grabbed(chart);
    chart.resize(500, 500);
    EXPECT_EQ(grabbed(chart), live);
}

// Only a paint that reaches the screen may leave points to the drawer; a picture taken of
// the chart is always complete.
TEST(ChartDrawingAhead, PaintsTellTheScreenFromPicturesTaken)
{
    struct WatchedChart : TChart {
        std::vector<bool> onScreen;
        void paintEvent(QPaintEvent *event) override
        {
            onScreen.push_back(paintsOnScreen());
            TChart::paintEvent(event);
        }
    } chart;
    chart.resize(300, 300);
    chart.show();
    QApplication::processEvents();

    chart.onScreen.clear();
    chart.repaint();
    ASSERT_EQ(chart.onScreen.size(), 1u);
    EXPECT_TRUE(chart.onScreen[0]);

    chart.onScreen.clear();
    grabbed(chart);
    QImage image(chart.size(), QImage::Format_RGB32);
    chart.render(&image);
    ASSERT_EQ(chart.onScreen.size(), 2u);
    EXPECT_FALSE(chart.onScreen[0]);
    EXPECT_FALSE(chart.onScreen[1]);
}

TEST(ChartDrawingAhead, SeriesAndChartMayGoWhilePointsArrive)
{
    auto chart = std::make_unique<TChart>();
    chart->resize(400, 400);
    for (TChartAxis *axis : {&chart->BottomAxis(), &chart->LeftAxis()}) {
        axis->SetAutomatic(false);
        axis->SetMinimum(-1.5);
        axis->SetMaximum(1.5);
    }
    chart->show();
    QApplication::processEvents();
    const QImage empty = grabbed(*chart);

    Scatter scatter;
    auto *points = new TPointSeries(chart.get());
    arrive(*points, scatter, 100000);
    scatter.addTo(*points, 50000);
    delete points;
    EXPECT_EQ(chart->SeriesCount(), 0);
    settle();
    EXPECT_EQ(grabbed(*chart), empty);

    points = new TPointSeries(chart.get());
    arrive(*points, scatter, 100000);
    scatter.addTo(*points, 50000);
    chart.reset();
}

} // namespace

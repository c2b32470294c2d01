// The chart's pictures are booked with MemoryGuard like its points: a picture that does not fit
// (or cannot be allocated) is not kept, the chart is painted straight onto the widget instead,
// and the picture comes back once there is room again.
#include "FixedAxes.h"
#include "MemoryGuard.h"
#include "PaintCounter.h"
#include "TChart.h"
#include "model/TPointSeries.h"
#include "store/PointStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <random>

namespace {

constexpr QRgb black = 0x000000;
constexpr QRgb red = 0xFF0000;
constexpr QRgb blue = 0x0000FF;

// What a shown chart of size keeps: its frame and its picture, 32 bits a pixel each.
std::size_t picturesOf(QSize size) { return 2 * std::size_t(size.width()) * size.height() * 4; }

class ChartPictureMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Chunks pooled by earlier series would count as room already taken.
        PointStore::releasePool();
        chart.Legend().SetVisible(false);
        chart.BackWall().Brush().SetStyle(bsClear);
        chart.Title().Text().Clear();
        chart.Title().Text().Add("Pictures within the budget");
        fixAxes(chart, -1.5, 1.5);
        points = new TPointSeries(&chart);
        points->Pointer().SetStyle(psCircle);
        points->Marks().SetVisible(false);
    }
    void TearDown() override { MemoryGuard::setBudget(0); }

    // Points in three colours over all of the plotting area, markers across every band's edge.
    void addPoints(int count, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> value(-1.6, 1.6);
        const TColor colours[] = {clRed, clBlue, clGreen};
        for (int i = 0; i < count; ++i)
            points->AddXY(value(random), value(random), "", colours[i % 3]);
    }

    // A budget with room for the pictures of a chart of `fits` (a quarter of the room left may
    // go to them) and not for those of `refused`.
    void setBudgetBetween(QSize fits, QSize refused)
    {
        const std::size_t room = 4 * picturesOf(fits) + (std::size_t(1) << 20);
        ASSERT_LT(room, 4 * picturesOf(refused));
        budget = MemoryGuard::heldBytes() + room;
        MemoryGuard::setBudget(budget);
    }

    QImage picture() { return chart.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QPoint at(double x, double y) const
    {
        return {chart.BottomAxis().CalcPosValue(x), chart.LeftAxis().CalcPosValue(y)};
    }
    static QRgb colourAt(const QImage &image, QPoint p) { return image.pixel(p) & 0xFFFFFFu; }
    QRgb background() const { return chart.palette().color(QPalette::Window).rgb() & 0xFFFFFFu; }

    // The marked points and the wall's frame stand where they belong.
    void expectMarksAndFrame(const QImage &image)
    {
        ASSERT_EQ(image.size(), chart.size());
        EXPECT_EQ(colourAt(image, QPoint(1, 1)), background());
        const QRect plot = chart.ChartRect();
        EXPECT_EQ(colourAt(image, plot.topLeft() + QPoint(-1, plot.height() / 3)), black);
        EXPECT_EQ(colourAt(image, plot.bottomLeft() + QPoint(plot.width() / 3, 1)), black);
        EXPECT_EQ(colourAt(image, at(0.25, -0.3)), red);
        EXPECT_EQ(colourAt(image, at(-1.1, 1.1)), blue);
    }
    void addMarks()
    {
        points->AddXY(0.25, -0.3, "", clRed);
        points->AddXY(-1.1, 1.1, "", clBlue);
    }

    TChart chart;
    TPointSeries *points = nullptr;
    std::size_t budget = 0;
};

TEST_F(ChartPictureMemory, PicturesThatDoNotFitArePaintedDirectlyAndComeBack)
{
    const QSize normal(300, 240);
    const QSize huge(640, 520);
    addPoints(20000, 1);
    addMarks();
    const std::size_t heldForPoints = MemoryGuard::heldBytes();
    setBudgetBetween(normal, huge);

    chart.resize(normal);
    const QImage cached = picture();
    expectMarksAndFrame(cached);
    EXPECT_EQ(MemoryGuard::heldBytes(), heldForPoints + picturesOf(normal));

    // Too big for the budget: nothing booked for pictures, everything painted all the same.
    chart.resize(huge);
    const QImage direct = picture();
    expectMarksAndFrame(direct);
    EXPECT_EQ(MemoryGuard::heldBytes(), heldForPoints);
    EXPECT_LE(MemoryGuard::heldBytes(), budget);

    // Back to a size that fits: the picture is kept again, pixel for pixel as before.
    chart.resize(normal);
    EXPECT_EQ(picture(), cached);
    EXPECT_EQ(MemoryGuard::heldBytes(), heldForPoints + picturesOf(normal));

    // Room for bands of a few rows only, and for none at all (the frame alone is painted).
    const std::size_t bandRow = 2 * std::size_t(huge.width()) * 4;
    const std::size_t markerReach = 2;
    MemoryGuard::setBudget(heldForPoints + 4 * (3 + 2 * markerReach) * bandRow);
    chart.resize(huge);
    const QImage thinBands = picture();
    EXPECT_EQ(MemoryGuard::heldBytes(), heldForPoints);
    MemoryGuard::setBudget(heldForPoints + 1);
    const QImage frameOnly = picture();
    EXPECT_EQ(colourAt(frameOnly, at(0.25, -0.3)), background());
    EXPECT_EQ(colourAt(frameOnly, chart.ChartRect().topLeft() + QPoint(-1, 50)), black);

    // Painted directly, the points came out as the kept picture has them, band edges and all.
    MemoryGuard::setBudget(0);
    const QImage cachedHuge = picture();
    EXPECT_EQ(MemoryGuard::heldBytes(), heldForPoints + picturesOf(huge));
    const QRect plot = chart.ChartRect();
    EXPECT_EQ(direct.copy(plot), cachedHuge.copy(plot));
    EXPECT_EQ(thinBands.copy(plot), cachedHuge.copy(plot));
}

TEST_F(ChartPictureMemory, LivePointsWithoutPictureShowAndStopRepainting)
{
    const QSize normal(300, 240);
    const QSize huge(640, 520);
    addPoints(10, 3);
    // The points' chunk is booked already; the run fits in it.
    setBudgetBetween(normal, huge);
    chart.resize(huge);
    chart.show();
    QApplication::processEvents();

    PaintCounter counter;
    chart.installEventFilter(&counter);

    // A run while there is no picture, then one while there is again: the drawer comes back.
    for (const QSize size : {huge, normal}) {
        chart.resize(size);
        QApplication::processEvents();
        for (int i = 0; i < 60000; ++i) {
            points->AddXY((i % 300) / 100.0 - 1.5, (i / 300) / 200.0 - 1.5, "", clBlue);
            if (i % 100 == 0)
                QApplication::processEvents();
        }
        addMarks();
        // The last points show without anyone asking, and then the repaints stop.
        QElapsedTimer wait;
        wait.start();
        int paints = -1;
        while (paints != counter.paints && wait.elapsed() < 5000) {
            paints = counter.paints;
            for (QElapsedTimer quiet; !quiet.isValid() || quiet.elapsed() < 200;) {
                if (!quiet.isValid())
                    quiet.start();
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            }
        }
        EXPECT_EQ(paints, counter.paints) << "still repainting at " << size.width();
        EXPECT_LE(MemoryGuard::heldBytes(), budget);
        expectMarksAndFrame(picture());
    }

    // Once the points are in, the pictures are all that a resize books or gives back.
    const std::size_t withPictures = MemoryGuard::heldBytes();
    chart.resize(huge);
    QApplication::processEvents();
    (void)picture();
    EXPECT_EQ(MemoryGuard::heldBytes(), withPictures - picturesOf(normal));
    chart.resize(normal);
    (void)picture();
    EXPECT_EQ(MemoryGuard::heldBytes(), withPictures);
}

// When the allocation itself fails (the guard saw room, the address space has none), the chart
// is painted directly too. Sanitizers keep address space of their own: not there.
TEST_F(ChartPictureMemory, PicturesThatCannotBeAllocatedArePaintedDirectly)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space beyond any limit this case can set";
#else
    addPoints(5000, 4);
    addMarks();
    chart.resize(4000, 3000);
    const std::size_t held = MemoryGuard::heldBytes();
    // What the process maps now, in bytes.
    std::size_t mapped = 0;
    if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned long long kib = 0;
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1)
                mapped = std::size_t(kib) * 1024;
        std::fclose(status);
    }
    ASSERT_GT(mapped, 0u);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    // Room for a paint's small allocations and a band of the picture, not for the picture.
    rlimit tight = before;
    tight.rlim_cur = mapped + (std::size_t(64) << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);

    // Painted into a small image only where it is asked for.
    QImage part(400, 300, QImage::Format_RGB32);
    const QPoint origin = at(0.25, -0.3) - QPoint(200, 150);
    part.fill(Qt::magenta);
    chart.render(&part, QPoint(), QRegion(QRect(origin, part.size())));
    const std::size_t heldWhileTight = MemoryGuard::heldBytes();
    // The same of the chart drawn elsewhere, which would take a picture of its own.
    QImage elsewhere(part.size(), QImage::Format_RGB32);
    elsewhere.fill(Qt::magenta);
    {
        QPainter painter(&elsewhere);
        painter.translate(-origin);
        ChartRenderer::render(chart.model(), chart.chartStyle(), painter, QSizeF(chart.size()),
                              1.0);
    }
    const std::size_t heldAfterwards = MemoryGuard::heldBytes();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);

    EXPECT_EQ(heldWhileTight, held);
    EXPECT_EQ(heldAfterwards, held);
    EXPECT_EQ(elsewhere, part);
    // Every pixel asked for was painted, the points among them.
    int unpainted = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            unpainted += colourAt(part, QPoint(x, y)) == 0xFF00FFu;
    EXPECT_EQ(unpainted, 0);
    EXPECT_EQ(colourAt(part, QPoint(200, 150)), red);

    // With the address space back, the picture is kept again.
    chart.render(&part, QPoint(), QRegion(QRect(origin, part.size())));
    EXPECT_EQ(MemoryGuard::heldBytes(), held + picturesOf(chart.size()));
    EXPECT_EQ(colourAt(part, QPoint(200, 150)), red);
#endif
}

} // namespace

// What the chart costs next to the estimation itself, measured in one process: a run of
// 10,000,000 points against window operations that do nothing is the yardstick, and each
// benchmark reports its time as a multiple of that run (x_core). Also the memory a series of
// 10,000,000 points takes, how often a chart fed by a long run repaints, and what a repaint
// after an append to one line among many costs next to a full one.
// Run headless: QT_QPA_PLATFORM=offscreen chart_bench

#include "EstimationRun.h"
#include "TChart.h"
#include "main/SquareAndCircle.h"
#include "model/TBandSeries.h"
#include "model/TBarSeries.h"
#include "model/TChartShape.h"
#include "model/TLineSeries.h"
#include "model/TPointSeries.h"
#include "model/TReferenceLine.h"
#include "render/PointsLayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int runPoints = 10'000'000;
const std::string runText = std::to_string(runPoints);

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A run's window operations; each part can be switched off.
class BenchWindow : public WindowOperations {
public:
    BenchWindow(TPointSeries *series, bool eventPasses) : series_(series), eventPasses_(eventPasses)
    {}
    std::string pointCountText() override { return runText; }
    void setProgressMax(std::int32_t) override {}
    void setProgressPosition(std::int32_t) override {}
    void processMessages() override
    {
        if (eventPasses_)
            QCoreApplication::processEvents();
    }
    std::int32_t pointCount() override { return series_ != nullptr ? series_->Count() : 0; }
    void clearPoints() override
    {
        if (series_ != nullptr)
            series_->Clear();
    }
    void addPoint(double x, double y, const std::string &label, TColor colour) override
    {
        if (series_ != nullptr) {
            series_->AddXY(x, y, label, colour);
        } else {
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
            benchmark::DoNotOptimize(colour);
        }
    }
    void appendResultLine(const std::string &line) override
    {
        benchmark::DoNotOptimize(line.data());
    }
    void appendResult(const RunResult &result) override { benchmark::DoNotOptimize(result); }

private:
    TPointSeries *series_;
    bool eventPasses_;
};

// The yardstick: the best of three core-only runs of 10,000,000 points.
double coreRunSeconds()
{
    static const double seconds = [] {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            BenchWindow window(nullptr, false);
            const auto start = Clock::now();
            runEstimation(window);
            best = std::min(best, secondsSince(start));
        }
        return best;
    }();
    return seconds;
}

// The chart as the program sets it up: a square, its circle, the points.
struct PictureChart {
    PictureChart()
    {
        chart.resize(688, 721);
        chart.Legend().SetVisible(false);
        chart.BackWall().Brush().SetStyle(bsClear);
        chart.SetView3D(false);
        chart.Title().Text().Clear();
        chart.Title().Font().SetSize(20);
        chart.Title().Text().Add("Find Circle Area using random numbers");
        auto *square = new TChartShape(&chart);
        auto *circle = new TChartShape(&chart);
        setUpSquareAndCircle(chart, *square, *circle);
        points = new TPointSeries(&chart);
        points->Pointer().SetStyle(psCircle);
        points->Marks().SetVisible(false);
    }

    TChart chart;
    TPointSeries *points = nullptr;
};

// An image to render a chart of that size into, at the chart's pixel ratio (QT_SCALE_FACTOR
// sets it): the chart's picture goes into it pixel for pixel.
QImage targetFor(const QWidget &chart, QSize size)
{
    const qreal ratio = chart.devicePixelRatioF();
    QImage target((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    target.setDevicePixelRatio(ratio);
    return target;
}

// Reads a "Name:   123 kB" line of /proc/self/status, in bytes.
std::size_t statusBytes(const char *name)
{
    std::FILE *file = std::fopen("/proc/self/status", "r");
    if (file == nullptr)
        return 0;
    char line[256];
    std::size_t bytes = 0;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, file) != nullptr)
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
            bytes = std::stoull(line + length + 1) * 1024;
    std::fclose(file);
    return bytes;
}

// First, while the process is small: the peak memory of a run of 10,000,000 points into a
// series, and after reading it in order of x. The peak (VmHWM) tells only in the first
// repetition; the resident growth (VmRSS, with the chunk pool emptied first) in every one.
void BM_SeriesMemoryOfARun(benchmark::State &state)
{
    for (auto _ : state) {
        PointStore::releasePool();
        const std::size_t peakBefore = statusBytes("VmHWM");
        const std::size_t residentBefore = statusBytes("VmRSS");
        TPointSeries series(nullptr);
        BenchWindow window(&series, false);
        runEstimation(window);
        const std::size_t peakAfterRun = statusBytes("VmHWM");
        const std::size_t residentAfterRun = statusBytes("VmRSS");
        benchmark::DoNotOptimize(series.XValue(0));
        const std::size_t peakAfterOrder = statusBytes("VmHWM");
        const double base = static_cast<double>(std::max(peakBefore, residentBefore));
        state.counters["peak_bytes_per_point"] =
            (static_cast<double>(peakAfterRun) - base) / series.Count();
        state.counters["peak_bytes_per_point_ordered"] =
            (static_cast<double>(peakAfterOrder) - base) / series.Count();
        state.counters["resident_bytes_per_point"] =
            (static_cast<double>(residentAfterRun) - static_cast<double>(residentBefore)) /
            series.Count();
        state.counters["points"] = series.Count();
    }
}
BENCHMARK(BM_SeriesMemoryOfARun)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CoreRun(benchmark::State &state)
{
    for (auto _ : state) {
        BenchWindow window(nullptr, false);
        runEstimation(window);
    }
    state.counters["ns_per_point"] = coreRunSeconds() * 1e9 / runPoints;
}
BENCHMARK(BM_CoreRun)->Iterations(3)->Unit(benchmark::kMillisecond);

// The core run with every point added to a series (no chart): what AddXY costs.
void BM_RunIntoSeries(benchmark::State &state)
{
    TPointSeries series(nullptr);
    double seconds = 0;
    for (auto _ : state) {
        BenchWindow window(&series, false);
        const auto start = Clock::now();
        runEstimation(window);
        seconds += secondsSince(start);
    }
    const double perRun = seconds / static_cast<double>(state.iterations());
    state.counters["x_core"] = perRun / coreRunSeconds();
    state.counters["addxy_ns_per_point"] = (perRun - coreRunSeconds()) * 1e9 / runPoints;
}
BENCHMARK(BM_RunIntoSeries)->Iterations(3)->Unit(benchmark::kMillisecond);

// A run of 10,000,000 points into a fresh series, with the chunk pool emptied first, so that
// every chunk is fresh memory: with one chunk made ready ahead, with three at most (a fixed
// three, as stores had before they took more when the run caught up), and with as many as this
// machine's CPU set allows; and last warm, the chunks of the run before taken again from the
// pool; in turn in each iteration (ahead_over_one, ahead_over_three: the third over the first
// and the second; fresh_over_warm: the third over the last; system seconds are mostly the
// kernel supplying pages).
void BM_FreshMemoryAhead(benchmark::State &state)
{
    const unsigned most = PointStore::chunksAhead();
    double seconds[4] = {0, 0, 0, 0};
    double aheadAtEnd = 0;
    for (auto _ : state) {
        for (int side = 0; side < 4; ++side) {
            if (side < 3)
                PointStore::releasePool();
            PointStore::setChunksAhead(side == 0 ? 1 : side == 1 ? 3 : most);
            TPointSeries series(nullptr);
            BenchWindow window(&series, false);
            const auto start = Clock::now();
            runEstimation(window);
            seconds[side] += secondsSince(start);
            if (side == 2)
                aheadAtEnd += series.storedPoints().chunksAheadNow();
        }
    }
    PointStore::setChunksAhead(0);
    PointStore::releasePool();
    const double runs = static_cast<double>(state.iterations());
    state.counters["chunks_ahead_most"] = most;
    state.counters["chunks_ahead_at_end"] = aheadAtEnd / runs;
    state.counters["one_ahead_ns_per_point"] = seconds[0] * 1e9 / runPoints / runs;
    state.counters["ahead_ns_per_point"] = seconds[2] * 1e9 / runPoints / runs;
    state.counters["ahead_over_one"] = seconds[2] / seconds[0];
    state.counters["ahead_over_three"] = seconds[2] / seconds[1];
    state.counters["fresh_over_warm"] = seconds[2] / seconds[3];
}
BENCHMARK(BM_FreshMemoryAhead)->Iterations(5)->Unit(benchmark::kMillisecond);

// The points of a run, made once, for the benchmarks that time the chart alone.
struct RunPoints {
    std::vector<float> x, y;
    std::vector<TColor> colour;
};

const RunPoints &runPointsOnce()
{
    static const RunPoints points = [] {
        RunPoints p;
        TPointSeries series(nullptr);
        BenchWindow window(&series, false);
        runEstimation(window);
        // Stored order is the order of the run until someone reads by index.
        series.storedPoints().forEachRun(
            0, series.Count(),
            [&p, &series](const StoredPoint *b, const StoredPoint *e, PackedAttributes attributes) {
                for (const StoredPoint *q = b; q != e; ++q) {
                    p.x.push_back(q->x);
                    p.y.push_back(q->y);
                    p.colour.push_back(series.attributeColour(attributes.next()));
                }
            });
        return p;
    }();
    return points;
}

// AddXY alone, for the points of a run.
void BM_AddXY(benchmark::State &state)
{
    const RunPoints &p = runPointsOnce();
    TPointSeries series(nullptr);
    const std::string noLabel;
    for (auto _ : state) {
        series.Clear();
        for (std::size_t i = 0; i < p.x.size(); ++i)
            series.AddXY(p.x[i], p.y[i], noLabel, p.colour[i]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.x.size()));
}
BENCHMARK(BM_AddXY)->Iterations(3)->Unit(benchmark::kMillisecond);

// The points of a run a block of 100 at a time through addPoints, as a run hands them over, and
// one by one through AddXY, in turn in each iteration: nanoseconds a point for each and their
// ratio. The points come from the cache, as a run's block does: 10,000,000 of them, the run's
// first 6,400 over and over.
void BM_AddPointsInBlocks(benchmark::State &state)
{
    const RunPoints &p = runPointsOnce();
    constexpr int block = 100;
    constexpr int cached = 64 * block;
    std::vector<float> coordinates;
    for (int i = 0; i < cached; ++i) {
        coordinates.push_back(p.x[static_cast<std::size_t>(i)]);
        coordinates.push_back(p.y[static_cast<std::size_t>(i)]);
    }
    const std::vector<TColor> colours(p.colour.begin(), p.colour.begin() + cached);
    // The same blocks as a run hands them to the main window: whether each point is inside, as
    // bits, each block's from its own first word.
    constexpr int words = (block + 63) / 64;
    std::vector<std::uint64_t> insideBits(static_cast<std::size_t>(cached / block * words));
    for (int i = 0; i < cached; ++i) {
        if (colours[static_cast<std::size_t>(i)] == clRed)
            insideBits[static_cast<std::size_t>(i / block * words + i % block / 64)] |=
                std::uint64_t(1) << (i % block % 64);
    }
    const auto count = static_cast<int>(p.x.size());
    TPointSeries series(nullptr);
    const std::string noLabel;
    double oneByOne = 0, blocks = 0, inPlace = 0;
    for (auto _ : state) {
        series.Clear();
        auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            const int at = i % cached;
            series.AddXY(coordinates[2 * at], coordinates[2 * at + 1], noLabel, colours[at]);
        }
        oneByOne += secondsSince(start);
        series.Clear();
        start = Clock::now();
        for (int first = 0; first < count; first += block) {
            const int at = first % cached;
            int added = 0;
            series.addPoints(coordinates.data() + 2 * at, colours.data() + at,
                             std::min(block, count - first), added);
        }
        blocks += secondsSince(start);
        // Written where the series has room for them, as the run writes its coordinates, and
        // handed over by bit.
        series.Clear();
        start = Clock::now();
        for (int first = 0; first < count; first += block) {
            const int at = first % cached;
            const int length = std::min(block, count - first);
            const float *from = coordinates.data() + 2 * at;
            if (float *place = series.placeForPoints(length)) {
                std::copy(from, from + 2 * length, place);
                from = place;
            }
            int added = 0;
            series.addPointsChoosing(from, insideBits.data() + at / block * words, clRed, clBlue,
                                     length, added);
        }
        inPlace += secondsSince(start);
    }
    if (series.Count() != count)
        state.SkipWithError("the blocks did not all go in");
    const double points = static_cast<double>(state.iterations()) * count;
    state.counters["one_by_one_ns_per_point"] = oneByOne * 1e9 / points;
    state.counters["blocks_ns_per_point"] = blocks * 1e9 / points;
    state.counters["blocks_over_one_by_one"] = blocks / oneByOne;
    state.counters["in_place_ns_per_point"] = inPlace * 1e9 / points;
    state.counters["in_place_over_blocks"] = inPlace / blocks;
}
BENCHMARK(BM_AddPointsInBlocks)->Iterations(5)->Unit(benchmark::kMillisecond);

// Drawing the points added since the last paint, 100,000 at a time as a run's repaints see
// them, onto a chart that already shows the earlier ones.
void BM_DrawNewPoints(benchmark::State &state)
{
    const RunPoints &p = runPointsOnce();
    PictureChart picture;
    QImage target = targetFor(picture.chart, QSize(688, 721));
    const std::string noLabel;
    constexpr std::size_t batch = 100'000;
    double seconds = 0;
    std::int64_t drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        picture.points->Clear();
        picture.chart.render(&target);
        state.ResumeTiming();
        for (std::size_t from = 0; from < p.x.size(); from += batch) {
            state.PauseTiming();
            for (std::size_t i = from; i < std::min(from + batch, p.x.size()); ++i)
                picture.points->AddXY(p.x[i], p.y[i], noLabel, p.colour[i]);
            state.ResumeTiming();
            const auto start = Clock::now();
            picture.chart.render(&target);
            seconds += secondsSince(start);
        }
        drawn += static_cast<std::int64_t>(p.x.size());
    }
    state.counters["ns_per_point"] = seconds * 1e9 / static_cast<double>(drawn);
}
BENCHMARK(BM_DrawNewPoints)->Iterations(1)->Unit(benchmark::kMillisecond);

// A full repaint of the chart holding a run of 10,000,000 points, as after a resize, with the
// threads the chart draws a large series with (drawing_threads, repaint_ms) and, alternately in
// the same iterations, with one (over_one_thread: the first over the second).
double fullRepaintSeconds = 0;

void BM_FullRepaint(benchmark::State &state)
{
    PictureChart picture;
    BenchWindow window(picture.points, false);
    runEstimation(window);
    QImage target = targetFor(picture.chart, QSize(688 + 1, 721));
    int width = 688;
    const auto repaint = [&] {
        width = width == 688 ? 689 : 688;
        const auto start = Clock::now();
        picture.chart.resize(width, 721);
        picture.chart.render(&target);
        return secondsSince(start);
    };
    const unsigned threads = PointsLayer::drawingThreads();
    double seconds = 0;
    double oneThreadSeconds = 0;
    for (auto _ : state) {
        seconds += repaint();
        PointsLayer::setDrawingThreads(1);
        oneThreadSeconds += repaint();
        PointsLayer::setDrawingThreads(0);
    }
    fullRepaintSeconds = seconds / static_cast<double>(state.iterations());
    state.counters["x_core"] = fullRepaintSeconds / coreRunSeconds();
    state.counters["repaint_ms"] = fullRepaintSeconds * 1e3;
    state.counters["drawing_threads"] = threads;
    state.counters["over_one_thread"] = seconds / oneThreadSeconds;
}
BENCHMARK(BM_FullRepaint)->Iterations(10)->Unit(benchmark::kMillisecond);

// Full repaints, as after a resize, of charts drawn as vectors at the main chart's size: a line
// of 100,000 values over a logarithmic axis, and a histogram of 1,000 bars; each as a multiple
// of the main chart's full repaint (x_full_repaint).
template <class Fill>
void repaintVectorChart(benchmark::State &state, Fill fill)
{
    TChart chart;
    chart.BottomAxis().SetTitle("n");
    chart.LeftAxis().SetTitle("value");
    fill(chart);
    QImage target = targetFor(chart, QSize(688 + 1, 721));
    int width = 688;
    double seconds = 0;
    for (auto _ : state) {
        width = width == 688 ? 689 : 688;
        const auto start = Clock::now();
        chart.resize(width, 721);
        chart.render(&target);
        seconds += secondsSince(start);
    }
    const double perRepaint = seconds / static_cast<double>(state.iterations());
    if (fullRepaintSeconds > 0)
        state.counters["x_full_repaint"] = perRepaint / fullRepaintSeconds;
}

void BM_RepaintLineOf100000Values(benchmark::State &state)
{
    repaintVectorChart(state, [](TChart &chart) {
        chart.BottomAxis().SetLogarithmic(true);
        auto *line = new TLineSeries(&chart);
        for (int i = 1; i <= 100'000; ++i)
            line->AddXY(i, 3.14159 + std::sin(i * 0.001) / std::sqrt(i));
    });
}
BENCHMARK(BM_RepaintLineOf100000Values)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_RepaintHistogramOf1000Bars(benchmark::State &state)
{
    repaintVectorChart(state, [](TChart &chart) {
        auto *bars = new TBarSeries(&chart);
        for (int i = 0; i < 1000; ++i) {
            const double z = (i - 500) / 150.0;
            bars->add(i, i + 1, 1000 * std::exp(-z * z / 2));
        }
    });
}
BENCHMARK(BM_RepaintHistogramOf1000Bars)->Iterations(10)->Unit(benchmark::kMillisecond);

// A repaint after values appended to one line, the top one but for a reference line, of a
// chart whose other series stay as they were (a band and 19 lines of 1,600 values over a
// logarithmic axis, as a chart of many runs has), next to a full repaint of the same chart
// after the same append, as after a resize. Timed alternately in each iteration; the kept
// repaint's time over the full one's is kept_over_full.
void BM_RepaintAfterAnAppend(benchmark::State &state)
{
    TChart chart;
    chart.resize(688, 721);
    chart.Legend().SetVisible(true);
    TChartAxis &x = chart.BottomAxis();
    x.SetLogarithmic(true);
    x.SetAutomatic(false);
    x.SetMinimum(1);
    x.SetMaximum(1e6);
    TChartAxis &y = chart.LeftAxis();
    y.SetAutomatic(false);
    y.SetMinimum(2.6);
    y.SetMaximum(3.7);
    std::vector<double> ns;
    for (double n = 1; n <= 1e6; n = n < 1000 ? n + 1 : n * 1.0116)
        ns.push_back(std::floor(n));
    auto *band = new TBandSeries(&chart);
    for (const double n : ns)
        band->add(n, 3.14159 - 1.6 / std::sqrt(n), 3.14159 + 1.6 / std::sqrt(n));
    for (int run = 0; run < 19; ++run) {
        auto *line = new TLineSeries(&chart);
        line->setLineWidth(1);
        line->setTransparency(50);
        for (const double n : ns)
            line->AddXY(n, 3.14159 + std::sin(n * 0.37 + run) / std::sqrt(n));
    }
    auto *top = new TLineSeries(&chart);
    auto *pi = new TReferenceLine(&chart);
    pi->setValue(3.14159);
    std::size_t next = 0;
    const auto append = [&](std::size_t count) {
        for (std::size_t end = std::min(ns.size(), next + count); next < end; ++next)
            top->AddXY(ns[next], 3.14159 + std::cos(ns[next] * 0.21) / std::sqrt(ns[next]));
    };
    append(ns.size() / 2);
    QImage target = targetFor(chart, QSize(688 + 1, 721));
    chart.render(&target);
    int width = 688;
    double kept = 0;
    double full = 0;
    for (auto _ : state) {
        append(8);
        auto start = Clock::now();
        chart.render(&target);
        kept += secondsSince(start);
        append(8);
        width = width == 688 ? 689 : 688;
        start = Clock::now();
        chart.resize(width, 721);
        chart.render(&target);
        full += secondsSince(start);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["kept_ms"] = kept * 1000 / iterations;
    state.counters["full_ms"] = full * 1000 / iterations;
    state.counters["kept_over_full"] = kept / full;
}
BENCHMARK(BM_RepaintAfterAnAppend)->Iterations(20)->Unit(benchmark::kMillisecond);

// A whole run with the event pass every 100 points, into a shown chart that repaints live;
// and the same run with the event passes only. Their times as multiples of the core run,
// the live chart's as a multiple of the bare event passes, and its repaints per second.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

double eventPassRunSeconds = 0;

void BM_RunWithEventPassesOnly(benchmark::State &state)
{
    PictureChart picture;
    picture.chart.show();
    QCoreApplication::processEvents();
    double seconds = 0;
    for (auto _ : state) {
        BenchWindow window(nullptr, true);
        const auto start = Clock::now();
        runEstimation(window);
        seconds += secondsSince(start);
    }
    eventPassRunSeconds = seconds / static_cast<double>(state.iterations());
    state.counters["x_core"] = eventPassRunSeconds / coreRunSeconds();
}
BENCHMARK(BM_RunWithEventPassesOnly)->Iterations(3)->Unit(benchmark::kMillisecond);

// A live run's figures: its time as a multiple of the core run and of the bare event passes,
// and the chart's repaints a second.
void reportLiveRun(benchmark::State &state, double seconds, int paints)
{
    const double perRun = seconds / static_cast<double>(state.iterations());
    state.counters["x_core"] = perRun / coreRunSeconds();
    if (eventPassRunSeconds > 0)
        state.counters["x_event_passes"] = perRun / eventPassRunSeconds;
    state.counters["paints_per_s"] = paints / seconds;
}

void BM_RunIntoLiveChart(benchmark::State &state)
{
    PictureChart picture;
    picture.chart.show();
    QCoreApplication::processEvents();
    PaintCounter counter;
    picture.chart.installEventFilter(&counter);
    double seconds = 0;
    for (auto _ : state) {
        BenchWindow window(picture.points, true);
        const auto start = Clock::now();
        runEstimation(window);
        seconds += secondsSince(start);
    }
    reportLiveRun(state, seconds, counter.paints);
}
BENCHMARK(BM_RunIntoLiveChart)->Iterations(3)->Unit(benchmark::kMillisecond);

// A run with the event passes whose every 100th point appends a value to a line series of a
// shown chart (100,000 values a run): the appends cost next to nothing, and the chart repaints
// at the screen's pace however fast they come (x_event_passes, paints_per_s).
class LineAppendingWindow : public BenchWindow {
public:
    explicit LineAppendingWindow(TLineSeries &line) : BenchWindow(nullptr, true), line_(line) {}
    void addPoint(double x, double y, const std::string &label, TColor colour) override
    {
        BenchWindow::addPoint(x, y, label, colour);
        inside_ += colour == clRed;
        if (++points_ % 100 == 0)
            line_.AddXY(points_, 4.0 * inside_ / points_);
    }

private:
    TLineSeries &line_;
    std::int64_t points_ = 0;
    std::int64_t inside_ = 0;
};

void BM_RunAppendingToALine(benchmark::State &state)
{
    TChart chart;
    chart.resize(688, 721);
    chart.BottomAxis().SetLogarithmic(true);
    auto *line = new TLineSeries(&chart);
    chart.show();
    QCoreApplication::processEvents();
    PaintCounter counter;
    chart.installEventFilter(&counter);
    double seconds = 0;
    for (auto _ : state) {
        line->Clear();
        LineAppendingWindow window(*line);
        const auto start = Clock::now();
        runEstimation(window);
        seconds += secondsSince(start);
    }
    reportLiveRun(state, seconds, counter.paints);
    state.counters["values"] = line->Count();
}
BENCHMARK(BM_RunAppendingToALine)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

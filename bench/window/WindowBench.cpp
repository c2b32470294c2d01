// What a run costs through the real window (shown offscreen, with its event pass every 100
// points, the progress bar and the live chart) next to the same run against window operations
// that do nothing, and next to a run whose only window work is the bare event passes. The three
// are timed alternately in each iteration, so they see the same machine; the counters give
// nanoseconds per point and the two ratios. A window run of the same count before the
// iterations is timed apart (first_window_ns_per_point): the first run of a count also pays
// for the fresh memory its points go to, which later runs find in the pool, so the ratios are
// of the steady state. The window run's processor time over all threads is given too
// (window_cpu_ns_per_point), since the chart draws on a second thread while points arrive.
// What the chart's accessible description costs after each window run is given next to the
// run (describe_over_window).
// The second argument is whether the Convergence window is open (1) or was never opened (0): it
// follows the runs as they go, the curves counted either way.
// Runs offscreen unless QT_QPA_PLATFORM says else.
#include "Application.h"
#include "ConvergenceWindow.h"
#include "EstimationRun.h"
#include "MainWindow.h"
#include "NullWindow.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

// Nothing but the event passes the run asks for.
class EventPassesOnly final : public NullWindow {
public:
    using NullWindow::NullWindow;
    void processMessages() override { Application->ProcessMessages(); }
};

TForm1 *form = nullptr;

using Clock = std::chrono::steady_clock;

template <class Run>
std::chrono::duration<double, std::nano> timed(Run &&run)
{
    const auto start = Clock::now();
    run();
    return Clock::now() - start;
}

// Processor time of all the process' threads, in nanoseconds.
double processorNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

void BM_RunThroughTheWindow(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::string count = std::to_string(n);
    NullWindow nothing(count);
    EventPassesOnly eventPasses(count);
    form->edtNumbers->setText(QString::fromStdString(count));
    if (state.range(1) != 0)
        form->showConvergence();
    else if (form->findChild<ConvergenceWindow *>() != nullptr)
        form->convergenceWindow().hide();
    Application->ProcessMessages();

    // The run, and the repaint that shows its last points: left to the chart's timer, that
    // paint would fall into the next run timed, which has event passes too.
    const auto runThroughTheWindow = [] {
        form->btnRunClick(form->btnRun);
        form->Chart1->repaint();
    };
    const auto first = timed(runThroughTheWindow);

    std::chrono::duration<double, std::nano> coreTime{0}, eventsTime{0}, windowTime{0},
        describeTime{0};
    double windowProcessorTime = 0;
    for (auto _ : state) {
        coreTime += timed([&] { runEstimation(nothing); });
        eventsTime += timed([&] { runEstimation(eventPasses); });
        const double processorBefore = processorNanoseconds();
        windowTime += timed(runThroughTheWindow);
        windowProcessorTime += processorNanoseconds() - processorBefore;
        describeTime += timed([] { form->describeChart(); });
    }
    if (form->Series3->Count() != n)
        state.SkipWithError("the window's run did not keep its points");

    const double points = static_cast<double>(state.iterations()) * n;
    state.counters["core_ns_per_point"] = coreTime.count() / points;
    state.counters["events_ns_per_point"] = eventsTime.count() / points;
    state.counters["window_ns_per_point"] = windowTime.count() / points;
    // All threads: the run's, and the one that draws the newest points ahead of the repaints.
    state.counters["window_cpu_ns_per_point"] = windowProcessorTime / points;
    state.counters["first_window_ns_per_point"] = first.count() / n;
    state.counters["window_over_core"] = windowTime / coreTime;
    state.counters["window_over_events"] = windowTime / eventsTime;
    // Restating the chart for assistive technology after a run, next to the run itself.
    state.counters["describe_ms"] = describeTime.count() / 1e6 / state.iterations();
    state.counters["describe_over_window"] = describeTime / windowTime;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_RunThroughTheWindow)
    ->ArgsProduct({{1000000, 10000000}, {0, 1}})
    ->ArgNames({"points", "view"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    preferHeadless();
    TApplication application(argv);
    form = showMainWindow();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

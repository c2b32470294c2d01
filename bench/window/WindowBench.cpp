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
// Where the event passes are gated (a pass with nothing pending skips Qt's full pass), the window
// run and the event passes alone are timed again with every pass a full one, in the same
// iterations: window_full_over_core, events_full_ns_per_point and gated_over_full, the gated
// window run over the ungated one. gate is 1 where the gate is on. BM_DescriptorDelay gives how
// many passes and microseconds a ready descriptor that only the gate's watcher sees waits.
// Where the gate looks at the time through the processor's time-stamp counter, BM_GateCheck gives
// what a pass with nothing waiting costs with the counter and with the clock alone, and
// BM_CounterAgainstClock the window run and the bare event passes both ways, next to the core
// (a first run gave 12-13 ns a pass with the counter against 33-36 with the clock alone).
// The second argument is whether the Convergence window is open (1) or was never opened (0): it
// follows the runs as they go, the curves counted either way.
// Runs offscreen unless QT_QPA_PLATFORM says else.
#include "Application.h"
#include "BenchmarkMain.h"
#include "EstimationRun.h"
#include "NullWindow.h"
#include "convergence/ConvergenceWindow.h"
#include "main/Unit1.h"

#ifdef CIRCLE_AREA_EVENT_GATE
#include "GatedDispatcher.h"
#endif

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QString>

#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

// The gate where it looks at the time through the time-stamp counter, with the counter on;
// null where it cannot (no gate, or a counter that does not run at one rate).
#ifdef CIRCLE_AREA_EVENT_GATE
GatedDispatcher *gateOnTheCounter()
{
    auto *gate = dynamic_cast<GatedDispatcher *>(QAbstractEventDispatcher::instance());
    return Application->eventGate() && gate != nullptr && gate->setTickPath(true) ? gate : nullptr;
}
#else
struct GatedDispatcher {
    void setTickPath(bool) {}
    bool tickPathActive() const { return false; }
};
GatedDispatcher *gateOnTheCounter() { return nullptr; }
#endif

// The run through the window, and the repaint that shows its last points: left to the chart's
// timer, that paint would fall into the next run timed, which has event passes too.
void runThroughTheWindow()
{
    form->btnRunClick(form->btnRun);
    form->Chart1->repaint();
}

// Whether the Convergence window has been made (by an earlier case with it shown).
bool convergenceMade = false;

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
    const bool shown = state.range(1) != 0;
    if (shown) {
        form->showConvergence();
        convergenceMade = true;
    } else if (convergenceMade) {
        form->convergenceWindow().hide();
    }
    Application->ProcessMessages();

    // Where the Convergence window is shown, it follows the run at its own pace and shows the
    // run's end after it; that catching up is timed apart (convergence_catch_up_ms), so that it
    // falls neither into the window run nor into the next run timed.
    const auto catchUp = [shown] {
        if (!shown)
            return;
        ConvergenceWindow &convergence = form->convergenceWindow();
        convergence.sync();
        convergence.estimatePlot().repaint();
        convergence.errorPlot().repaint();
    };
    const auto first = timed(runThroughTheWindow);
    catchUp();

    const bool gated = Application->eventGate();
    std::chrono::duration<double, std::nano> coreTime{0}, eventsTime{0}, windowTime{0},
        describeTime{0}, eventsFullTime{0}, windowFullTime{0}, catchUpTime{0};
    double windowProcessorTime = 0;
    for (auto _ : state) {
        coreTime += timed([&] { runEstimation(nothing); });
        eventsTime += timed([&] { runEstimation(eventPasses); });
        const double processorBefore = processorNanoseconds();
        windowTime += timed(runThroughTheWindow);
        windowProcessorTime += processorNanoseconds() - processorBefore;
        catchUpTime += timed(catchUp);
        describeTime += timed([] { form->describeChart(); });
        if (gated) {
            Application->setEventGate(false);
            eventsFullTime += timed([&] { runEstimation(eventPasses); });
            windowFullTime += timed(runThroughTheWindow);
            catchUp();
            Application->setEventGate(true);
        }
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
    state.counters["gate"] = gated ? 1 : 0;
    if (gated) {
        state.counters["events_full_ns_per_point"] = eventsFullTime.count() / points;
        state.counters["window_full_ns_per_point"] = windowFullTime.count() / points;
        state.counters["window_full_over_core"] = windowFullTime / coreTime;
        state.counters["gated_over_full"] = windowTime / windowFullTime;
    }
    if (shown)
        state.counters["convergence_catch_up_ms"] = catchUpTime.count() / 1e6 / state.iterations();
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

// A pass with nothing waiting, as a run makes one every 100 points: blocks of passes with the
// gate looking at the time through the time-stamp counter, alternated with blocks with the
// clock alone. The full passes the gate lets through (at the latest every millisecond) fall
// into both.
void BM_GateCheck(benchmark::State &state)
{
    GatedDispatcher *const gate = gateOnTheCounter();
    if (gate == nullptr) {
        state.SkipWithError("no gate that looks at the time-stamp counter in this build or run");
        return;
    }
    constexpr int passes = 100000;
    const auto block = [] {
        for (int i = 0; i < passes; ++i)
            Application->ProcessMessages();
    };
    block();
    std::chrono::duration<double, std::nano> counterTime{0}, clockTime{0};
    for (auto _ : state) {
        counterTime += timed(block);
        gate->setTickPath(false);
        clockTime += timed(block);
        gate->setTickPath(true);
    }
    const double total = static_cast<double>(state.iterations()) * passes;
    state.counters["counter_ns_per_pass"] = counterTime.count() / total;
    state.counters["clock_ns_per_pass"] = clockTime.count() / total;
    state.counters["counter_over_clock"] = counterTime / clockTime;
}
BENCHMARK(BM_GateCheck)->Iterations(50)->Unit(benchmark::kMillisecond);

// The window run (the Convergence window hidden) and the bare event passes with the gate looking
// at the time through the time-stamp counter and with the clock alone, next to the core run:
// each iteration times the core, then the window runs and then the bare passes in the order
// counter, clock, clock, counter, so that neither way always comes first. tick_active counts
// the iterations whose counter runs had the counter's rate known, so that it stood in for the
// clock.
void BM_CounterAgainstClock(benchmark::State &state)
{
    GatedDispatcher *const gate = gateOnTheCounter();
    if (gate == nullptr) {
        state.SkipWithError("no gate that looks at the time-stamp counter in this build or run");
        return;
    }
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::string count = std::to_string(n);
    NullWindow nothing(count);
    EventPassesOnly eventPasses(count);
    form->edtNumbers->setText(QString::fromStdString(count));
    if (convergenceMade)
        form->convergenceWindow().hide();
    runThroughTheWindow();

    std::chrono::duration<double, std::nano> coreTime{0}, windowCounter{0}, windowClock{0},
        eventsCounter{0}, eventsClock{0};
    int tickActive = 0;
    // Times `run` with the counter, then with the clock alone twice, then with the counter.
    const auto bothWays = [gate, &tickActive](auto &&run, auto &counterTime, auto &clockTime) {
        counterTime += timed(run);
        tickActive += gate->tickPathActive() ? 1 : 0;
        gate->setTickPath(false);
        clockTime += timed(run);
        clockTime += timed(run);
        gate->setTickPath(true);
        counterTime += timed(run);
        tickActive += gate->tickPathActive() ? 1 : 0;
    };
    for (auto _ : state) {
        coreTime += timed([&] { runEstimation(nothing); });
        bothWays(runThroughTheWindow, windowCounter, windowClock);
        bothWays([&] { runEstimation(eventPasses); }, eventsCounter, eventsClock);
    }
    if (form->Series3->Count() != n)
        state.SkipWithError("the window's run did not keep its points");

    const double points = static_cast<double>(state.iterations()) * n;
    state.counters["core_ns_per_point"] = coreTime.count() / points;
    state.counters["window_counter_ns_per_point"] = windowCounter.count() / 2 / points;
    state.counters["window_clock_ns_per_point"] = windowClock.count() / 2 / points;
    state.counters["window_counter_over_core"] = windowCounter / 2 / coreTime;
    state.counters["window_clock_over_core"] = windowClock / 2 / coreTime;
    state.counters["window_counter_over_clock"] = windowCounter / windowClock;
    state.counters["events_counter_over_clock"] = eventsCounter / eventsClock;
    state.counters["tick_active"] = tickActive / 4.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CounterAgainstClock)
    ->Arg(10000000)
    ->ArgName("points")
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

// How late a ready descriptor is seen that only the gate's watcher notices (nothing wakes the
// dispatcher for it): passes and microseconds from the write to the notifier's handler, with
// the gate and with every pass a full one. The writes fall at every phase of the watcher's
// polling.
void BM_DescriptorDelay(benchmark::State &state)
{
    const bool gated = state.range(0) != 0;
    if (gated && !Application->eventGate()) {
        state.SkipWithError("no gate in this build or run");
        return;
    }
    Application->setEventGate(gated);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    int ready = 0;
    {
        QSocketNotifier notifier(ends[0], QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&ready, &ends] {
            char byte;
            if (::read(ends[0], &byte, 1) == 1)
                ++ready;
        });
        double passes = 0, maxPasses = 0, nanoseconds = 0, maxNanoseconds = 0;
        int trials = 0;
        for (auto _ : state) {
            for (int i = 0; i < trials % 13; ++i)
                Application->ProcessMessages();
            const int before = ready;
            const auto start = Clock::now();
            if (::write(ends[1], "x", 1) != 1) {
                state.SkipWithError("the write failed");
                break;
            }
            int n = 0;
            while (ready == before && n < 1000000) {
                Application->ProcessMessages();
                ++n;
            }
            const double took =
                std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            passes += n;
            maxPasses = std::max<double>(maxPasses, n);
            nanoseconds += took;
            maxNanoseconds = std::max(maxNanoseconds, took);
            ++trials;
        }
        state.counters["passes_mean"] = passes / std::max(trials, 1);
        state.counters["passes_max"] = maxPasses;
        state.counters["us_mean"] = nanoseconds / 1e3 / std::max(trials, 1);
        state.counters["us_max"] = maxNanoseconds / 1e3;
    }
    ::close(ends[0]);
    ::close(ends[1]);
    // Back on wherever there is a gate.
    Application->setEventGate(true);
}
BENCHMARK(BM_DescriptorDelay)->Arg(1)->Arg(0)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) { return runBenchmarksOnMainWindow(argc, argv, form); }

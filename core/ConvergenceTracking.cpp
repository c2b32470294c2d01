/*
 * Feeds a recorder with a run's points, either by standing between the run and its window and
 * forwarding each call, or by drawing a numbered run straight from a stream without a window. An
 * exception from a tracked run, or a stop request to a numbered one, cuts its curve short.
 * Numbered runs can be spread over threads, each run with its own recorder.
 */
#include "ConvergenceTracking.h"

#include "Exception.h"
#include "ExperimentRunner.h"
#include "PhiloxStream.h"

#include <algorithm>

void ConvergenceTracking::addPoint(double x, double y, const std::string &label, TColor colour)
{
    // The window comes first, so a point it throws on is not recorded.
    window_.addPoint(x, y, label, colour);
    recorder_.addPoint(colour == insideColour);
}

void ConvergenceTracking::addPoints(const float *coordinates, const TColor *colours, int count,
                                    int &added)
{
    addPointsCounted(recorder_, colours, added,
                     [&] { window_.addPoints(coordinates, colours, count, added); });
}

void ConvergenceTracking::addClassifiedPoints(const float *coordinates,
                                              const std::uint64_t *insideBits, int insideCount,
                                              int count, int &added)
{
    addPointsCounted(
        recorder_, [insideBits](int i) { return insideBit(insideBits, i); }, added,
        [&] { window_.addClassifiedPoints(coordinates, insideBits, insideCount, count, added); },
        WholeBlock{count, insideCount});
}

void runEstimationTracked(WindowOperations &window, ConvergenceRecorder &recorder)
{
    runTracked(window, recorder, [](WindowOperations &tracked) { runEstimation(tracked); });
}

void runTracked(WindowOperations &window, ConvergenceRecorder &recorder,
                const std::function<void(WindowOperations &)> &run)
{
    // Runs already open belong to callers further out; only those begun inside this call are cut
    // short, innermost first, before the exception goes on.
    const std::size_t openBefore = recorder.openRuns();
    ConvergenceTracking tracking(window, recorder);
    try {
        run(tracking);
    } catch (...) {
        while (recorder.openRuns() > openBefore)
            recorder.cutShort();
        throw;
    }
}

bool trackIndependentRun(const PhiloxStream &stream, std::uint64_t run, std::int32_t points,
                         ConvergenceRecorder &recorder, const std::atomic<bool> *stop)
{
    if (points < 1)
        throw Exception("The number of points must be a whole number from 1 to 2147483647");
    // Points a look at the stop flag.
    constexpr int piece = 4096;
    std::vector<float> xy(2 * piece);
    std::uint64_t bits[piece / 64];
    recorder.beginRun(points);
    for (std::int32_t first = 0; first < points; first += piece) {
        // Not looked at before the first piece, so a run of up to 4096 points completes even when
        // the flag is already set.
        if (first > 0 && stop != nullptr && stop->load(std::memory_order_relaxed)) {
            recorder.cutShort();
            return false;
        }
        // 10000 points come as pieces of 4096, 4096 and 1808.
        const int count = static_cast<int>(std::min<std::int32_t>(piece, points - first));
        const std::int32_t inside = stream.points(run, first, count, xy.data(), bits);
        recorder.addPoints(count, inside, [&bits](int i) { return insideBit(bits, i) != 0; });
    }
    return true;
}

std::vector<ConvergenceCurve> independentCurves(const PhiloxStream &stream, std::uint64_t first,
                                                int count, std::int32_t points, unsigned threads,
                                                const std::atomic<bool> &stop)
{
    if (points < 1)
        throw Exception("The number of points must be a whole number from 1 to 2147483647");
    // Sized before the runs start, so each writes only its own slot, run - first, and no element
    // moves meanwhile.
    std::vector<ConvergenceCurve> curves(static_cast<std::size_t>(std::max(count, 0)));
    const std::int64_t made = forEachRun(first, count, threads, stop, [&](std::uint64_t run) {
        ConvergenceRecorder recorder(1);
        if (!trackIndependentRun(stream, run, points, recorder, &stop))
            return false;
        ConvergenceCurve &curve = curves[static_cast<std::size_t>(run - first)];
        curve = recorder.curves().back();
        // A fresh recorder numbers its only run 1; the stream's run number replaces that.
        curve.run = static_cast<std::int64_t>(run);
        return true;
    });
    // Drops slots from the tail, so the runs counted in `made` have to be the leading ones.
    curves.resize(static_cast<std::size_t>(made));
    return curves;
}

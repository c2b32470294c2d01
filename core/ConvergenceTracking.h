// Window operations that pass everything on to another window and count each point into a
// ConvergenceRecorder on the way: a run through them leaves its curve beside its usual effects,
// which stay exactly as they were.
#pragma once

#include "ConvergenceRecorder.h"
#include "EstimationRun.h"
#include "WindowOperations.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class PhiloxStream;

class ConvergenceTracking : public WindowOperations {
public:
    ConvergenceTracking(WindowOperations &window, ConvergenceRecorder &recorder)
        : window_(window), recorder_(recorder)
    {}

    std::string pointCountText() override { return window_.pointCountText(); }
    // The run and the window have accepted its count: its curve begins. A window that refuses
    // the count (no memory for its points) leaves no curve, as a count that is no number does.
    void setProgressMax(std::int32_t maximum) override
    {
        window_.setProgressMax(maximum);
        recorder_.beginRun(maximum);
    }
    void setProgressPosition(std::int32_t position) override
    {
        window_.setProgressPosition(position);
    }
    void processMessages() override { window_.processMessages(); }
    std::int32_t pointCount() override { return window_.pointCount(); }
    void clearPoints() override { window_.clearPoints(); }
    void addPoint(double x, double y, const std::string &label, TColor colour) override;
    // The block goes to the window as a block; the points it took are counted, a refused one
    // not.
    void addPoints(const float *coordinates, const TColor *colours, int count, int &added) override;
    // The same for the block as the run classified it.
    void addClassifiedPoints(const float *coordinates, const std::uint64_t *insideBits,
                             int insideCount, int count, int &added) override;
    float *placeForPoints(int count) override { return window_.placeForPoints(count); }
    void appendResultLine(const std::string &line) override { window_.appendResultLine(line); }
    void appendResult(const RunResult &result) override { window_.appendResult(result); }

private:
    WindowOperations &window_;
    ConvergenceRecorder &recorder_;
};

// A block of `count` points, `inside` of them inside.
struct WholeBlock {
    int count = -1;
    std::int32_t inside = 0;
};

// Hands a block of points to take(), which takes them from `added` on (advancing it) and may
// raise at a point it refuses, and counts into `recorder` the points it took, those for which
// isInside(index in the block) holds as inside: those before a refused point too. Where the
// whole block was taken and `whole` says how many of it are inside, its points are looked at
// only when a sample of the curve falls among them.
template <class IsInside, class Take>
void addPointsCounted(ConvergenceRecorder &recorder, IsInside isInside, int &added, Take take,
                      WholeBlock whole = {})
{
    const int first = added;
    const auto countTaken = [&] {
        const auto taken = [&](int i) { return isInside(first + i); };
        if (first == 0 && added == whole.count)
            recorder.addPoints(whole.count, whole.inside, taken);
        else
            recorder.addPoints(added - first, taken);
    };
    try {
        take();
    } catch (...) {
        countTaken();
        throw;
    }
    countTaken();
}

// The same for points coloured as the run colours them.
template <class Take>
void addPointsCounted(ConvergenceRecorder &recorder, const TColor *colours, int &added, Take take)
{
    addPointsCounted(
        recorder, [colours](int i) { return colours[i] == insideColour; }, added, take);
}

// One run on `window` with its curve going to `recorder`. A run stopped by an error after it
// began keeps the curve it has, marked cut short; the error passes on unchanged.
void runEstimationTracked(WindowOperations &window, ConvergenceRecorder &recorder);
// The same for the run that `run(window)` makes on the window it is given (runEstimation on a
// generator or a stream of one's own).
void runTracked(WindowOperations &window, ConvergenceRecorder &recorder,
                const std::function<void(WindowOperations &)> &run);

// Run `run` of `stream`, `points` points (at least 1; Exception otherwise), counted into
// `recorder` as a run of its own, at the core's speed and without a window. With `stop` given
// it is looked at every few thousand points; once it is set the run ends there, its curve kept
// and marked cut short. Returns whether the run completed.
bool trackIndependentRun(const PhiloxStream &stream, std::uint64_t run, std::int32_t points,
                         ConvergenceRecorder &recorder, const std::atomic<bool> *stop = nullptr);

// The curves of runs first ... first + count - 1 of `stream`, `points` points each, made on
// `threads` worker threads (0: the processors the process may use), in run order; each curve's
// `run` is its run's number in the stream. Once `stop` is set the runs end within a few
// thousand points and the list ends before the first run not completed.
std::vector<ConvergenceCurve> independentCurves(const PhiloxStream &stream, std::uint64_t first,
                                                int count, std::int32_t points, unsigned threads,
                                                const std::atomic<bool> &stop);

// The convergence curves of runs: the exact count inside k(n) after n points, kept at the sampled
// n of each run (ConvergenceSampling.h). It is fed every point with its colour where the window
// already receives it, at the cost of an add and a countdown a point, and tells runs apart by
// their starts, so a run started inside another's event pass gets a curve of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

struct ConvergenceCurve {
    // Its number among the runs that accepted their count, from 1.
    std::int64_t run = 0;
    // The run's N.
    std::int32_t points = 0;
    // k(n) at sampledCounts(points)[i], in order; complete when it holds one value for each.
    std::vector<std::int32_t> inside;
    // Stopped by a failure before its last point: `inside` ends at the last n it reached.
    bool cutShort = false;
    // Where a run cut short stopped, as a rule past its last sample: the points it had made and
    // how many of them fell inside.
    std::int32_t stoppedAt = 0;
    std::int32_t insideAtStop = 0;
};

class ConvergenceRecorder {
public:
    using RunEnded = std::function<void(const ConvergenceCurve &)>;

    // Keeps the curves of the latest `keptRuns` runs that ended (none: they only go to the
    // function given to onRunEnded).
    explicit ConvergenceRecorder(std::size_t keptRuns = 20);
    std::size_t keptRuns() const { return keptRuns_; }

    // A run of `points` points (at least 1) starts; a run open already waits until it ends.
    void beginRun(std::int32_t points);
    // The next point of the innermost open run. The run ends with its last point.
    void addPoint(bool inside)
    {
        inside_ += inside;
        if (--untilSample_ == 0)
            takeSample();
    }
    // The next `count` points of the innermost open run at once, inside(i) telling whether
    // the i-th of them is inside: as addPoint for each in turn, a sum up to each sample.
    template <class Inside>
    void addPoints(int count, Inside inside)
    {
        // Summed in a local: what inside() reads might alias the member.
        const auto sum = [&inside](int from, int to) {
            std::int32_t n = 0;
            for (int i = from; i < to; ++i)
                n += inside(i);
            return n;
        };
        int i = 0;
        while (untilSample_ > 0 && count - i >= untilSample_) {
            const int sample = i + untilSample_;
            inside_ += sum(i, sample);
            i = sample;
            untilSample_ = 0;
            takeSample();
        }
        untilSample_ -= count - i;
        inside_ += sum(i, count);
    }
    // The same where it is known how many of the `count` are inside: a block that reaches no
    // sample is counted without a look at its points.
    template <class Inside>
    void addPoints(int count, std::int32_t insideCount, Inside inside)
    {
        if (untilSample_ > count) {
            untilSample_ -= count;
            inside_ += insideCount;
            return;
        }
        addPoints(count, inside);
    }
    // The innermost open run stopped before its last point: its curve is kept, marked cut short.
    void cutShort();
    // How many of the innermost open run's points so far fell inside.
    std::int32_t insideSoFar() const { return inside_; }
    // Runs begun and not yet ended (more than one while a run runs inside another).
    std::size_t openRuns() const { return open_.size(); }
    // The curve so far of open run `index` (0 the outermost, openRuns() - 1 the innermost): its
    // values up to the last sample reached, for a view that follows the run as it goes.
    const ConvergenceCurve &openCurve(std::size_t index) const { return open_.at(index).curve; }

    // Called with every curve as its run ends (completed or cut short), before it is kept.
    void onRunEnded(RunEnded runEnded) { runEnded_ = std::move(runEnded); }
    // The kept curves, the oldest first.
    const std::deque<ConvergenceCurve> &curves() const { return curves_; }
    // How many runs have begun.
    std::int64_t runsBegun() const { return runsBegun_; }

private:
    struct OpenRun {
        ConvergenceCurve curve;
        std::size_t gridBelow = 0;
        std::int32_t inside = 0;
        std::int32_t untilSample = 0;
    };

    static constexpr std::int32_t never = std::numeric_limits<std::int32_t>::max();

    void takeSample();
    // The n of the run's next sample.
    static std::int32_t nextSample(const OpenRun &run);
    void scheduleNextSample(OpenRun &run);
    ConvergenceCurve popInnermost();
    void finish(ConvergenceCurve &&curve);

    // The innermost open run's count and countdown live here, the outer ones' in open_.
    std::int32_t inside_ = 0;
    std::int32_t untilSample_ = never;
    std::vector<OpenRun> open_;
    std::deque<ConvergenceCurve> curves_;
    std::size_t keptRuns_;
    std::int64_t runsBegun_ = 0;
    RunEnded runEnded_;
};

/*
 * Counts the points inside for a stack of nested runs and saves the count each time a countdown
 * reaches the run's next sampled n. Starting a run parks the outer run's count and countdown in
 * its stack entry; ending one, at its last sample or cut short, restores them. The finished curve
 * then goes to the callback and into a bounded queue.
 */
#include "ConvergenceRecorder.h"

#include "ConvergenceSampling.h"

#include <utility>

ConvergenceRecorder::ConvergenceRecorder(std::size_t keptRuns) : keptRuns_(keptRuns) {}

void ConvergenceRecorder::beginRun(std::int32_t points)
{
    if (!open_.empty()) {
        open_.back().inside = inside_;
        open_.back().untilSample = untilSample_;
    }
    OpenRun run;
    run.curve.run = ++runsBegun_;
    run.curve.points = points;
    run.gridBelow = convergence::gridValuesBelow(points);
    run.curve.inside.reserve(run.gridBelow + 1);
    scheduleNextSample(run);
    open_.push_back(std::move(run));
    inside_ = 0;
    untilSample_ = open_.back().untilSample;
}

std::int32_t ConvergenceRecorder::nextSample(const OpenRun &run)
{
    const std::size_t taken = run.curve.inside.size();
    return taken < run.gridBelow ? convergence::samplingGrid()[taken] : run.curve.points;
}

// The countdown is the gap from the last sampled n to the next: after the sample at 1000, a run of
// 5000 waits 1012 - 1000 = 12 points.
void ConvergenceRecorder::scheduleNextSample(OpenRun &run)
{
    const auto grid = convergence::samplingGrid();
    const std::size_t taken = run.curve.inside.size();
    const std::int32_t reached =
        taken == 0 ? 0 : (taken <= run.gridBelow ? grid[taken - 1] : run.curve.points);
    run.untilSample = nextSample(run) - reached;
}

void ConvergenceRecorder::takeSample()
{
    if (open_.empty()) {
        untilSample_ = never;
        return;
    }
    OpenRun &run = open_.back();
    run.curve.inside.push_back(inside_);
    // A run of 3 has two grid values below it, so its third sample is the last and ends it.
    if (run.curve.inside.size() <= run.gridBelow) {
        scheduleNextSample(run);
        untilSample_ = run.untilSample;
        return;
    }
    finish(popInnermost());
}

void ConvergenceRecorder::cutShort()
{
    if (open_.empty())
        return;
    // The innermost run's countdown and count live in the members.
    const std::int32_t made = nextSample(open_.back()) - untilSample_;
    // Read before popInnermost(), which overwrites inside_ with the outer run's count.
    const std::int32_t inside = inside_;
    ConvergenceCurve curve = popInnermost();
    curve.cutShort = true;
    curve.stoppedAt = made;
    curve.insideAtStop = inside;
    finish(std::move(curve));
}

ConvergenceCurve ConvergenceRecorder::popInnermost()
{
    ConvergenceCurve curve = std::move(open_.back().curve);
    open_.pop_back();
    // The run it interrupted goes on counting where it stood.
    inside_ = open_.empty() ? 0 : open_.back().inside;
    untilSample_ = open_.empty() ? never : open_.back().untilSample;
    return curve;
}

void ConvergenceRecorder::finish(ConvergenceCurve &&curve)
{
    if (runEnded_)
        runEnded_(curve);
    if (keptRuns_ == 0)
        return;
    if (curves_.size() == keptRuns_)
        curves_.pop_front();
    curves_.push_back(std::move(curve));
}

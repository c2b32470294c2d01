// What lasts from one run of the main window to the next, with no widget: the runs in progress
// (nested, each started by a click handled inside the one before) and those started, the
// results of the run whose points the chart holds, the runs' convergence curves and the records
// of the finished runs. The window owns it; each run's FormWindow keeps it up to date.
#pragma once

#include "ConvergenceRecorder.h"
#include "RunResult.h"
#include "run/RunRecords.h"

#include <optional>

class WindowRuns {
public:
    // The curves of the latest this many runs are kept.
    static constexpr std::size_t keptCurves = 20;

    int inProgress() const { return inProgress_; }
    // A run began (its click is being handled) or ended; returns whether none is left.
    void runBegan() { ++inProgress_; }
    bool runEnded() { return --inProgress_ == 0; }

    // A run's count was accepted: it is numbered (from 1, in the order runs start) and the
    // chart holds its points from now on, not the numbers of the run before.
    int runStarted()
    {
        chartResult_.reset();
        return ++started_;
    }
    int started() const { return started_; }

    // The results of the run numbered `run`, once it has shown its lines: the chart's, unless
    // another run started meanwhile (it cleared the points, and this one added more after it).
    void runFinished(int run, const RunResult &result)
    {
        records_.runShown(result);
        if (run == started_)
            chartResult_ = result;
        else
            chartResult_.reset();
    }
    // A run ended in an error: a run inside it may have finished, and its numbers no longer
    // hold for the chart.
    void runFailed() { chartResult_.reset(); }
    // The results of the run whose points the chart holds, once it has finished.
    const std::optional<RunResult> &chartResult() const { return chartResult_; }

    ConvergenceRecorder &convergence() { return convergence_; }
    const ConvergenceRecorder &convergence() const { return convergence_; }
    RunRecords &records() { return records_; }

private:
    int inProgress_ = 0;
    int started_ = 0;
    std::optional<RunResult> chartResult_;
    ConvergenceRecorder convergence_{keptCurves};
    RunRecords records_;
};

// The runs of one COUNT on the terminal, repeated: each a run through the terminal window, with
// its convergence curve written to a file and its count kept for a summary when asked for. The
// runs of a call continue one another: the design's generator's sequence from run to run (M runs
// of N here give what M COUNTs of N give), or the independent runs' numbers. Where nothing needs a
// run's points (no points file, no curves) the runs are counted without the window, independent
// ones on worker threads, and only their results are shown.
#pragma once

#include "ConvergenceRecorder.h"
#include "ConvergenceTable.h"
#include "ExperimentStatistics.h"
#include "PhiloxStream.h"
#include "RunWay.h"
#include "TerminalWindow.h"
#include "UniformGenerator.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

class OutputFile;

// Raised when the convergence file cannot be written: the call stops there.
struct ConvergenceFileFailure {};

// The independent runs of a call, counted elsewhere (by other processes) before it: run r's
// count inside at inside[r - 1] and, when the curves were made, its curve at curves[r - 1].
struct PrecomputedRuns {
    std::vector<std::int32_t> inside;
    std::vector<ConvergenceCurve> curves;
};

// How a call's runs are drawn.
struct RunSource {
    RunWay way = RunWay::restarting;
    // The independent runs' seed and the worker threads they go to (0: usableProcessors()).
    std::uint64_t seed = PhiloxStream::defaultSeed;
    unsigned threads = 0;
    // Independent runs already counted: the series takes their counts and curves from here in
    // place of making them (no points file then).
    const PrecomputedRuns *precomputed = nullptr;
};

class RunSeries {
public:
    // The most runs of one COUNT: one value a run is kept for the summary.
    static constexpr std::int32_t maxRepeat = 1000000;

    explicit RunSeries(TerminalWindow &window, RunSource source = {});

    // The window writes every point to a points file: the runs go through it.
    void setPointsWritten(bool written) { pointsWritten_ = written; }

    // Every run's curve goes to `file` as CSV rows after a header (written at once). Raises
    // ConvergenceFileFailure.
    void setConvergenceFile(OutputFile *file);
    // Keep each run's count, for summary().
    void setCollecting(bool collecting) { collecting_ = collecting; }

    // Runs `count` `repeat` times. A refused count raises Exception before any of them runs;
    // failures of the outputs pass through (OutputFailure, ConvergenceFileFailure), the curve of
    // the run they stop written first, marked by its missing last rows.
    void run(const std::string &count, std::int32_t repeat);

    // The statistics of the runs of the last run() (none before one or without collecting).
    std::optional<ExperimentSummary> summary() const;

private:
    void curveEnded(const ConvergenceCurve &curve);
    // One run through the window (counted into the curves when `tracking`).
    void runOnWindow(bool tracking);
    // `repeat` runs of n counted without the window.
    void count(std::int32_t n, std::int32_t repeat);
    void counted(std::int32_t n, std::int32_t inside);
    // `repeat` runs of n taken from the precomputed ones.
    void takePrecomputed(std::int32_t n, std::int32_t repeat);

    TerminalWindow &window_;
    RunSource source_;
    UniformGenerator generator_;
    PhiloxStream stream_;
    // The independent runs' next number.
    std::uint64_t nextRun_ = 1;
    bool pointsWritten_ = false;
    ConvergenceRecorder recorder_{0};
    OutputFile *convergenceFile_ = nullptr;
    BandCache bands_;
    bool collecting_ = false;
    std::optional<ExperimentStatistics> statistics_;
};

// Writes the summary in `format` to `out`: a CSV header before the first one (`first`), one row
// or JSON line each; text summaries are parted by a blank line. Raises OutputFailure.
void writeSummary(std::ostream &out, ResultFormat format, const ExperimentSummary &summary,
                  bool first);

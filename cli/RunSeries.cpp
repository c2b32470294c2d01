/*
 * Repeats the runs of one count by one of three paths and gathers their counts for a summary.
 * run() takes counts made beforehand when the source has them; otherwise it counts without the
 * window if no curve or point is to be written and the runs are collected or independent;
 * otherwise each run goes through the window. Counts reach the statistics through counted() or
 * curveEnded(). nextRun_ and, for carried-on runs, generator_ keep their place between calls, so
 * the settings must be made before run().
 */
#include "RunSeries.h"

#include "ConvergenceTracking.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "ExperimentRunner.h"
#include "ExperimentTable.h"
#include "OutputFile.h"

#include <atomic>

RunSeries::RunSeries(TerminalWindow &window, RunSource source)
    : window_(window),
      source_(source),
      generator_(source.way == RunWay::carriedOn ? UniformGenerator(runSeed) : UniformGenerator()),
      stream_(source.seed)
{
    recorder_.onRunEnded([this](const ConvergenceCurve &curve) { curveEnded(curve); });
}

void RunSeries::setConvergenceFile(OutputFile *file)
{
    convergenceFile_ = file;
    // The size less one leaves out the array's closing zero, which is no part of the CSV text.
    if (file && !file->writeBlock(convergenceCsvHeader, sizeof convergenceCsvHeader - 1))
        throw ConvergenceFileFailure{};
}

void RunSeries::curveEnded(const ConvergenceCurve &curve)
{
    if (collecting_ && !curve.cutShort) {
        // Runs on the window arrive here without statistics, as run() reads no count for them, so
        // the first whole curve tells the number of points.
        if (!statistics_ || statistics_->points() != curve.points)
            statistics_.emplace(curve.points);
        statistics_->add(curve.inside.back());
    }
    if (!convergenceFile_)
        return;
    std::string rows;
    appendConvergenceRows(rows, curve, bands_);
    if (!convergenceFile_->writeBlock(rows.data(), rows.size()))
        throw ConvergenceFileFailure{};
}

void RunSeries::run(const std::string &count, std::int32_t repeat)
{
    // Cleared first, so that a refused count leaves no summary of an earlier call behind.
    statistics_.reset();
    window_.setCountText(count);
    if (source_.precomputed) {
        const std::int32_t n = acceptedPointCount(count);
        if (collecting_)
            statistics_.emplace(n);
        takePrecomputed(n, repeat);
    } else if (!convergenceFile_ && !pointsWritten_ &&
               (collecting_ || source_.way == RunWay::independent)) {
        const std::int32_t n = acceptedPointCount(count);
        if (collecting_)
            statistics_.emplace(n);
        this->count(n, repeat);
    } else {
        // A summary needs the curves too on this path: the count inside is taken from the end of
        // each curve.
        const bool tracking = collecting_ || convergenceFile_;
        for (std::int32_t i = 0; i < repeat; ++i)
            runOnWindow(tracking);
    }
    if (statistics_)
        statistics_->setWay(source_.way,
                            source_.way == RunWay::independent
                                ? std::optional<std::uint64_t>(source_.seed)
                                : std::nullopt);
}

void RunSeries::runOnWindow(bool tracking)
{
    // The window is a parameter, so the same run works on window_ directly or on the window that
    // runTracked hands it.
    const auto run = [this](WindowOperations &window) {
        switch (source_.way) {
        case RunWay::independent:
            runEstimation(window, stream_, nextRun_);
            // Moves on only after the run has returned; a run that throws leaves its number
            // unused.
            ++nextRun_;
            break;
        case RunWay::carriedOn:
            runEstimation(window, generator_, SequenceStart::carryOn);
            break;
        case RunWay::restarting:
            runEstimation(window, generator_);
            break;
        }
    };
    if (tracking)
        runTracked(window_, recorder_, run);
    else
        run(window_);
}

void RunSeries::count(std::int32_t n, std::int32_t repeat)
{
    // A summary shows how many of the runs are done; rows show themselves.
    std::int64_t done = 0;
    const auto progress = [&](std::int64_t more) {
        done += more;
        if (collecting_)
            window_.setRunsProgress(done, repeat);
    };
    // Starts the clock by which the progress line stays hidden at first.
    progress(0);
    if (source_.way != RunWay::independent) {
        const SequenceStart start =
            source_.way == RunWay::carriedOn ? SequenceStart::carryOn : SequenceStart::restart;
        for (std::int32_t i = 0; i < repeat; ++i) {
            counted(n, countInside(generator_, n, nullptr, start).inside);
            progress(1);
        }
        return;
    }
    ExperimentRunner runner(n, RunWay::independent, source_.seed, source_.threads, nextRun_);
    const std::atomic<bool> stop{false};
    // The receiver may fail (the results cannot be written): the runs it was given were made.
    try {
        runner.run(repeat, stop, [&](std::span<const std::int32_t> batch) {
            for (const std::int32_t inside : batch)
                counted(n, inside);
            progress(static_cast<std::int64_t>(batch.size()));
        });
    } catch (...) {
        // The runs done before the failure have used up their numbers: with nextRun_ at 1 and
        // three runs done, the next call begins at run 4.
        nextRun_ += static_cast<std::uint64_t>(runner.runsDone());
        throw;
    }
    nextRun_ += static_cast<std::uint64_t>(runner.runsDone());
}

void RunSeries::takePrecomputed(std::int32_t n, std::int32_t repeat)
{
    const PrecomputedRuns &runs = *source_.precomputed;
    for (std::int32_t i = 0; i < repeat; ++i, ++nextRun_) {
        // Runs are numbered from 1 and the vector from 0, so a call that begins at run 4 reads
        // inside[3] first.
        const std::size_t index = static_cast<std::size_t>(nextRun_ - 1);
        if (index >= runs.inside.size())
            throw Exception("run " + std::to_string(nextRun_) + " was not counted");
        const std::int32_t inside = runs.inside[index];
        if (convergenceFile_) {
            if (index >= runs.curves.size())
                throw Exception("run " + std::to_string(nextRun_) + " has no curve");
            // As a run on the window shows its results before its curve ends.
            if (!collecting_)
                showCountedRun(window_, n, inside);
            // This also adds the count to the statistics, so counted() must not be called as well,
            // or the run would be kept twice.
            curveEnded(runs.curves[index]);
        } else {
            counted(n, inside);
        }
    }
}

void RunSeries::counted(std::int32_t n, std::int32_t inside)
{
    if (collecting_)
        statistics_->add(inside);
    else
        showCountedRun(window_, n, inside);
}

std::optional<ExperimentSummary> RunSeries::summary() const
{
    if (!statistics_)
        return std::nullopt;
    return statistics_->summary();
}

void writeSummary(std::ostream &out, ResultFormat format, const ExperimentSummary &summary,
                  bool first)
{
    switch (format) {
    case ResultFormat::csv:
        if (first)
            out << summaryCsvHeader();
        out << summaryCsvRow(summary);
        break;
    case ResultFormat::json:
        out << summaryJson(summary);
        break;
    default:
        if (!first)
            out << '\n';
        out << summaryText(summary);
        break;
    }
    // Flushed before the test, so that a failure to write buffered text is raised for this summary
    // and not found later.
    out.flush();
    if (!out)
        throw OutputFailure{OutputFailure::results};
}

/*
 * Runs one count repeatedly through the window; as each tracked run ends, the recorder's callback
 * feeds its curve to the statistics and the convergence file. Configure before run(), and read
 * summary() before the next run() discards it.
 */
#include "RunSeries.h"

#include "ConvergenceTracking.h"
#include "EstimationRun.h"
#include "ExperimentTable.h"
#include "OutputFile.h"

RunSeries::RunSeries(TerminalWindow &window) : window_(window)
{
    // The callback captures this object's address, so the object must stay where it was built.
    recorder_.onRunEnded([this](const ConvergenceCurve &curve) { curveEnded(curve); });
}

void RunSeries::setConvergenceFile(OutputFile *file)
{
    convergenceFile_ = file;
    if (file && !file->writeBlock(convergenceCsvHeader, sizeof convergenceCsvHeader - 1))
        throw ConvergenceFileFailure{};
}

void RunSeries::curveEnded(const ConvergenceCurve &curve)
{
    // A curve cut short adds nothing to the statistics, but its rows are still written below.
    if (collecting_ && !curve.cutShort) {
        // After run() resets, the first complete curve creates the statistics; with three runs of
        // 1000, the other two only add.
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
    // Resetting first leaves summary() empty when the count is refused.
    statistics_.reset();
    window_.setCountText(count);
    const bool tracking = collecting_ || convergenceFile_;
    for (std::int32_t i = 0; i < repeat; ++i) {
        if (tracking)
            runEstimationTracked(window_, recorder_);
        else
            runEstimation(window_);
    }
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
    // Flushing before the test brings buffered write errors out here.
    out.flush();
    if (!out)
        throw OutputFailure{OutputFailure::results};
}

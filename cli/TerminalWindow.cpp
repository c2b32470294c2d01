/*
 * Shows runs on a terminal: a progress line that is redrawn in place, results in the chosen
 * format, and points handed to a points file if there is one. setProgressMax opens a run, the
 * point methods feed it, and the first result closes its points before anything is printed.
 * Results pass through writeResults, which wipes the progress line first. shownWidth_ links
 * drawing and wiping: it holds how many columns the last drawn line covers, 0 when none is shown.
 * Failed writes are raised as OutputFailure, which tells points from results.
 */
#include "TerminalWindow.h"

#include "ResultLanguage.h"

#include "EstimationRun.h"
#include "Interruption.h"
#include "PointsWriter.h"

#include <algorithm>

TerminalWindow::TerminalWindow(std::ostream &results, std::ostream *progress, Clock clock)
    : results_(results), progress_(progress), clock_(std::move(clock))
{}

void TerminalWindow::writeStart()
{
    if (format_ == ResultFormat::csv)
        writeResults(csvHeader);
}

void TerminalWindow::setProgressMax(std::int32_t maximum)
{
    // The run has accepted its count: it is the next of this call.
    maximum_ = maximum;
    runStart_ = clock_();
    ++run_;
    if (points_) {
        points_->beginRun(run_);
        // Marks that endRun() is still owed; endPointsRun() pays it once, at the run's first
        // result.
        pointsRunOpen_ = true;
    }
}

void TerminalWindow::setProgressPosition(std::int32_t position)
{
    if (!progress_)
        return;
    if (position == 0) {
        wipeProgress();
        return;
    }
    const auto now = clock_();
    // Short runs draw nothing. The redraw interval counts only while a line is shown, so the first
    // line appears as soon as the quiet time is over.
    if (now - runStart_ < quietStart || (shownWidth_ > 0 && now - lastDrawn_ < redrawInterval))
        return;
    const std::size_t width = drawProgressLine(*progress_, position, maximum_, "points",
                                               shownWidth_, columns_ ? columns_() : 0);
    // Nothing was drawn, so the width and the time of the last drawing stay as they were.
    if (width == 0)
        return;
    shownWidth_ = width;
    lastDrawn_ = now;
}

void TerminalWindow::setRunsProgress(std::int64_t done, std::int64_t total)
{
    if (!progress_)
        return;
    const auto now = clock_();
    // A call with done at 0 starts the clock for the whole series; it draws nothing itself.
    if (done == 0)
        runStart_ = now;
    if (done >= total) {
        wipeProgress();
        return;
    }
    if (done == 0 || now - runStart_ < quietStart ||
        (shownWidth_ > 0 && now - lastDrawn_ < redrawInterval))
        return;
    const std::size_t width =
        drawProgressLine(*progress_, done, total, "runs", shownWidth_, columns_ ? columns_() : 0);
    if (width == 0)
        return;
    shownWidth_ = width;
    lastDrawn_ = now;
}

std::size_t drawProgressLine(std::ostream &out, std::int64_t done, std::int64_t total,
                             const char *unit, std::size_t shownWidth, std::size_t columns)
{
    // The cast cuts the fraction off, so 999 of 1000 shows 99% and not 100%.
    const std::string percent = std::to_string(static_cast<int>(100.0 * static_cast<double>(done) /
                                                                static_cast<double>(total))) +
        '%';
    std::string text =
        percent + " (" + std::to_string(done) + " of " + std::to_string(total) + ' ' + unit + ')';
    // A line as wide as the terminal or wider would wrap, and '\r' would go back to its last
    // row only: the line fits in one column less, or shows the percentage alone, or nothing.
    const std::size_t room = columns > 0 ? columns - 1 : std::string::npos;
    // With 20 columns the room is 19: "50% (500 of 1000 points)" has 24 characters, so only "50%"
    // is shown. With 3 columns even that does not fit. Columns of 0 set no limit.
    if (text.size() > room)
        text = percent.size() <= room ? percent : std::string();
    // Blanks wipe what is left of a longer line drawn before.
    const std::size_t width = std::min(std::max(shownWidth, text.size()), room);
    if (width == 0)
        return 0;
    // Set before the line is drawn, and back to 0 only after a wipe, so the recorded width is not
    // 0 while a line stands.
    setShownProgressWidth(width);
    // After a line of 24 characters, "50%" in a room of 19 is followed by 16 blanks.
    out << '\r' << text << std::string(width - text.size(), ' ') << std::flush;
    return width;
}

void TerminalWindow::addPoint(double x, double y, const std::string &, TColor colour)
{
    ++pointTotal_;
    if (points_ &&
        !points_->add(static_cast<float>(x), static_cast<float>(y), colour == insideColour))
        throw OutputFailure{OutputFailure::points};
}

template <class IsInside>
void TerminalWindow::takePoints(const float *coordinates, int count, int &added, IsInside isInside)
{
    if (points_ == nullptr) {
        // Without a points file the points are only counted, and `added` moves to the end to tell
        // the caller that all were taken.
        pointTotal_ += count - added;
        added = count;
        return;
    }
    // Kept because addPoints() moves `added`. If 100 points start at 0 and the block filled by
    // point 39 fails, `added` ends at 39 and the total grows by 40.
    const int from = added;
    const bool written = points_->addPoints(coordinates, count, added, isInside);
    // The point whose block could not be written counts, as each point counts once it is handed on.
    pointTotal_ += added - from + (written ? 0 : 1);
    if (!written)
        throw OutputFailure{OutputFailure::points};
}

void TerminalWindow::addPoints(const float *coordinates, const TColor *colours, int count,
                               int &added)
{
    takePoints(coordinates, count, added, [colours](int i) { return colours[i] == insideColour; });
}

void TerminalWindow::addClassifiedPoints(const float *coordinates, const std::uint64_t *insideBits,
                                         int, int count, int &added)
{
    takePoints(coordinates, count, added,
               [insideBits](int i) { return insideBit(insideBits, i) != 0; });
}

void TerminalWindow::appendResultLine(const std::string &line)
{
    // Both result methods do this, as either may be the first to report a run; the second call
    // finds the run closed and does nothing.
    endPointsRun();
    if (format_ == ResultFormat::text)
        writeResults(resultLineIn(language_, line) + '\n');
}

void TerminalWindow::appendResult(const RunResult &result)
{
    endPointsRun();
    if (format_ == ResultFormat::text || format_ == ResultFormat::none)
        return;
    if (format_ == ResultFormat::csv) {
        writeResults(runResultCsvRow(run_, result.points, result.inside));
        return;
    }
    const std::string run = std::to_string(run_);
    const std::string points = std::to_string(result.points);
    const std::string inside = std::to_string(result.inside);
    const std::string area = resultText(result.area);
    const std::string error = resultText(result.errorPercent);
    writeResults("{\"run\":" + run + ",\"points\":" + points + ",\"inside\":" + inside +
                 ",\"area\":" + area + ",\"error_percent\":" + error + "}\n");
}

void TerminalWindow::endPointsRun()
{
    // A run's results come after all its points: the points are all written before the run
    // reports anything that looks like success.
    if (!pointsRunOpen_)
        return;
    // Cleared before endRun(), so that after a failure a later result does not try to end the same
    // run again.
    pointsRunOpen_ = false;
    if (!points_->endRun())
        throw OutputFailure{OutputFailure::points};
}

void TerminalWindow::writeResults(const std::string &text)
{
    // The progress line has no line end, so without the wipe a result on the same terminal would
    // start in the middle of it.
    wipeProgress();
    results_ << text;
    // The flush brings a failed write to light here, before the caller goes on as if the result
    // were out.
    results_.flush();
    if (!results_)
        throw OutputFailure{OutputFailure::results};
}

void TerminalWindow::wipeProgress()
{
    // With no line shown nothing is sent, so the progress stream gets no stray blanks before each
    // result.
    if (!progress_ || shownWidth_ == 0)
        return;
    *progress_ << '\r' << std::string(shownWidth_, ' ') << '\r' << std::flush;
    shownWidth_ = 0;
    setShownProgressWidth(0);
}

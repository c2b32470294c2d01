#include "TerminalWindow.h"

#include <algorithm>

TerminalWindow::TerminalWindow(std::ostream &results, std::ostream *progress, Clock clock)
    : results_(results), progress_(progress), clock_(std::move(clock))
{}

void TerminalWindow::setProgressMax(std::int32_t maximum)
{
    maximum_ = maximum;
    runStart_ = clock_();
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
    if (now - runStart_ < quietStart || (shownWidth_ > 0 && now - lastDrawn_ < redrawInterval))
        return;
    const auto percent = static_cast<int>(100.0 * position / maximum_);
    const std::string text = std::to_string(percent) + "% (" + std::to_string(position) + " of " +
        std::to_string(maximum_) + " points)";
    // Blanks wipe what is left of a longer line drawn before.
    *progress_ << '\r' << text
               << std::string(text.size() < shownWidth_ ? shownWidth_ - text.size() : 0, ' ')
               << std::flush;
    shownWidth_ = std::max(shownWidth_, text.size());
    lastDrawn_ = now;
}

void TerminalWindow::appendResultLine(const std::string &line)
{
    wipeProgress();
    results_ << line << '\n';
}

void TerminalWindow::wipeProgress()
{
    if (!progress_ || shownWidth_ == 0)
        return;
    *progress_ << '\r' << std::string(shownWidth_, ' ') << '\r' << std::flush;
    shownWidth_ = 0;
}

// The estimation run's window on a terminal: result lines go to one stream, a progress line to
// another (standard error when it is a terminal). It keeps no points, only how many there are,
// so its memory does not grow with the count.
#pragma once

#include "WindowOperations.h"

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

class TerminalWindow : public WindowOperations {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `progress` may be null: then no progress line is ever shown.
    TerminalWindow(std::ostream &results, std::ostream *progress,
                   Clock clock = &std::chrono::steady_clock::now);

    void setCountText(std::string text) { countText_ = std::move(text); }

    std::string pointCountText() override { return countText_; }
    void setProgressMax(std::int32_t maximum) override;
    void setProgressPosition(std::int32_t position) override;
    void processMessages() override {}
    std::int32_t pointCount() override { return points_; }
    void clearPoints() override { points_ = 0; }
    void addPoint(double, double, const std::string &, TColor) override { ++points_; }
    void appendResultLine(const std::string &line) override;

    // A run shorter than this shows no progress at all; a shown line changes at most this often.
    static constexpr std::chrono::milliseconds quietStart{500};
    static constexpr std::chrono::milliseconds redrawInterval{100};

private:
    void wipeProgress();

    std::ostream &results_;
    std::ostream *progress_;
    Clock clock_;
    std::string countText_;
    std::int32_t points_ = 0;
    std::int32_t maximum_ = 0;
    std::chrono::steady_clock::time_point runStart_;
    std::chrono::steady_clock::time_point lastDrawn_;
    std::size_t shownWidth_ = 0;
};

// The estimation run's window on the page: the run goes on in a Web Worker, and this window
// gathers its points in a staging buffer that it hands to the page's script (through the hooks
// the worker sets on the module) at most once a frame, with the progress, the result lines and
// the results as numbers. It keeps no points of its own: the page keeps them for drawing.
#pragma once

#include "WindowOperations.h"

#include <cstdint>
#include <string>
#include <vector>

class PageWindow : public WindowOperations {
public:
    // Points staged before they are handed over, whatever the time.
    static constexpr int stagingCapacity = 1 << 16;
    // The least time between two handovers during a run, in milliseconds.
    static constexpr double handoverInterval = 1000.0 / 60.0;
    // The clock is read at every this many event passes only: a reading is a call out to the
    // page's script, dear beside 100 points.
    static constexpr int passesPerClockReading = 32;

    PageWindow();

    void setCountText(std::string text) { countText_ = std::move(text); }
    // A quiet window hands nothing to the page: for runs that only prepare the code.
    void setQuiet(bool quiet) { quiet_ = quiet; }

    std::string pointCountText() override { return countText_; }
    void setProgressMax(std::int32_t maximum) override;
    void setProgressPosition(std::int32_t position) override { position_ = position; }
    void processMessages() override;
    std::int32_t pointCount() override { return pointTotal_; }
    void clearPoints() override { pointTotal_ = 0; }
    void addPoint(double x, double y, const std::string &label, TColor colour) override;
    void addClassifiedPoints(const float *coordinates, const std::uint64_t *insideBits,
                             int insideCount, int count, int &added) override;
    float *placeForPoints(int count) override;
    void appendResultLine(const std::string &line) override;
    void appendResult(const RunResult &result) override;

private:
    // Hands the staged points over and empties the stage.
    void handOver();

    std::string countText_;
    std::vector<float> coordinates_;
    std::vector<std::uint8_t> inside_;
    int staged_ = 0;
    int passesUnread_ = 0;
    std::int32_t pointTotal_ = 0;
    std::int32_t position_ = 0;
    double lastHandover_ = 0;
    bool quiet_ = false;
};

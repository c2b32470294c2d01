// A window for the estimation run that records every operation, for the core's tests.
#pragma once

#include "WindowOperations.h"

#include <functional>
#include <string>
#include <vector>

struct RecordedPoint {
    double x;
    double y;
    std::string label;
    TColor colour;
};

class RecordingWindow : public WindowOperations {
public:
    explicit RecordingWindow(std::string countText = "1000") : countText(std::move(countText)) {}

    std::string countText;
    std::vector<std::int32_t> progressMaxima;
    std::vector<std::int32_t> progressPositions;
    int eventPasses = 0;
    int clears = 0;
    std::vector<RecordedPoint> points;
    std::vector<std::string> lines;
    std::vector<RunResult> results;
    // How many lines there were when each result came.
    std::vector<std::size_t> linesBeforeResult;
    // Runs inside each event pass, before it returns (a click handled there, say).
    std::function<void()> onEventPass;

    std::string pointCountText() override { return countText; }
    void setProgressMax(std::int32_t maximum) override { progressMaxima.push_back(maximum); }
    void setProgressPosition(std::int32_t position) override
    {
        progressPositions.push_back(position);
    }
    void processMessages() override
    {
        ++eventPasses;
        if (onEventPass)
            onEventPass();
    }
    std::int32_t pointCount() override { return static_cast<std::int32_t>(points.size()); }
    void clearPoints() override
    {
        ++clears;
        points.clear();
    }
    void addPoint(double x, double y, const std::string &label, TColor colour) override
    {
        points.push_back({x, y, label, colour});
    }
    void appendResultLine(const std::string &line) override { lines.push_back(line); }
    void appendResult(const RunResult &result) override
    {
        results.push_back(result);
        linesBeforeResult.push_back(lines.size());
    }
};

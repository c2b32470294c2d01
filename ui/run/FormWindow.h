// The estimation run's view of the main window: the window operations realised on Form1's
// controls (the count box, the progress bar, the event pass, the point series and the result
// list). One lives for each run, so a run started inside another one keeps its own records;
// what lasts across runs it keeps up to date in the window's WindowRuns.
#pragma once

#include "WindowOperations.h"
#include "run/RunPacing.h"

#include <QString>

#include <cstdint>
#include <string>

class ConvergenceRecorder;
class QLineEdit;
class ResultLanguageChoice;
class RunHost;
class TMemo;
class TPointSeries;
class TProgressBar;
class WindowRuns;

// The controls a run reaches, and the language its lines are shown in.
struct RunControls {
    QLineEdit &count;
    TProgressBar &progress;
    TPointSeries &points;
    TMemo &results;
    const ResultLanguageChoice &language;
};

class FormWindow final : public WindowOperations {
public:
    FormWindow(WindowRuns &runs, RunHost &host, RunPacing &pacing, const RunControls &controls);

    std::string pointCountText() override;
    // The run's count, first known here, before any point is cleared or drawn: a count the
    // series has no memory for is refused now, with the bar and everything else unchanged.
    void setProgressMax(std::int32_t maximum) override;
    // Whether the run got as far as setting the progress bar.
    bool progressStarted() const { return progressStarted_; }
    void setProgressPosition(std::int32_t position) override;
    void processMessages() override;
    std::int32_t pointCount() override;
    void clearPoints() override;
    // A point the memory cannot be had for ends the run with an error that names the count
    // typed and the points the run made ("Not enough memory for 1000000000 points; the run
    // stopped after 164,364,289"): the series may hold points of a run started inside this one.
    void addPoint(double x, double y, const std::string &label, TColor colour) override;
    // The same for points at once.
    void addPoints(const float *coordinates, const TColor *colours, int count, int &added) override;
    // The same, the inside ones red and the others blue, without a colour a point at full speed.
    void addClassifiedPoints(const float *coordinates, const std::uint64_t *insideBits,
                             int insideCount, int count, int &added) override;
    // Straight into the series at full speed; a paced run's points go one at a time.
    float *placeForPoints(int count) override;
    void appendResultLine(const std::string &line) override;
    // The lines this run has appended, one to a line.
    const QString &linesShown() const { return linesShown_; }
    // Keeps the numbers for the results file and, unless another run started meanwhile, for
    // the chart's description.
    void appendResult(const RunResult &result) override;

private:
    // A point added at a chosen pace or paused: the bar and the chart's marks follow it.
    void pacedPoint(double x, double y, TColor colour);
    [[noreturn]] void stopForMemory() const;

    WindowRuns &runs_;
    RunHost &host_;
    RunControls controls_;
    // Which run this is of those the window started, counted from 1 once its count is accepted.
    int runNumber_ = 0;
    // Taken once per run: adding a point is the run's hot path.
    TPointSeries &points_;
    // Counts each point into the run's convergence curve: an add and a countdown.
    ConvergenceRecorder &curves_;
    const std::string noLabel_;
    // Whether the run goes at a chosen pace or paused: it can change only where events are
    // handled (the run's event passes and its waits), so it is read afresh there and a run at
    // full speed pays a test of this flag per point, nothing more.
    bool paced_ = false;
    RunPacing &pacing_;
    PaceSchedule schedule_;
    // Counted only while paced; the run's progress position sets it at every event pass.
    std::int32_t pointsAdded_ = 0;
    // The run's count.
    std::int32_t pointsDue_ = 0;
    bool progressStarted_ = false;
    QString linesShown_;
    // At the run's last event pass the points it had made and the series' count: every point
    // between two passes is this run's.
    std::int32_t madeAtPass_ = 0;
    std::int32_t countAtPass_ = 0;
};

// The chart's context menu entries and window shortcuts for watching a run: a Speed submenu
// (as fast as possible, or 10 to 100,000 points a second), Pause, Step and Step Ten, Keep
// Circle Round, which keeps the plotting area square, and Show Readout, the run's numbers over
// the chart while it is watched. They change none of the design's controls; the pace itself is
// RunPacing's.
#pragma once

#include <QObject>

#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class RunPacing;
class TChart;

class RunWatching : public QObject {
public:
    RunWatching(QWidget &window, RunPacing &pacing, TChart &chart);

    // The speeds offered, in points a second; 0 is as fast as possible.
    static const std::vector<int> &speeds();

    QAction *speedAction(int pointsPerSecond) const;
    QAction *pauseAction() const { return pause_; }
    QAction *stepAction() const { return step_; }
    QAction *stepTenAction() const { return stepTen_; }
    QAction *keepRoundAction() const { return keepRound_; }
    // Show Readout: the run's numbers over the chart while it is watched; on by default.
    QAction *readoutAction() const { return readout_; }

    // Adds the entries to the chart's context menu.
    void addTo(QMenu &menu);
    // Brings the entries' checks and enabled states up to the pace.
    void showState();

private:
    RunPacing &pacing_;
    TChart &chart_;
    QActionGroup *speedGroup_;
    std::vector<QAction *> speedActions_;
    QAction *pause_;
    QAction *step_;
    QAction *stepTen_;
    QAction *keepRound_;
    QAction *readout_;
};

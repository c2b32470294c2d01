// What a run of the main window asks of the window beyond its controls and the state that lasts
// across runs (WindowRuns): its event pass, the clicks a run's waits held, the points a watched
// run adds, and a word when the points are cleared or the runs' curves change.
#pragma once

class RunHost {
public:
    // The event pass a run makes between points; may start a run inside this one.
    virtual void eventPass() const = 0;
    // The clicks on Run a wait between two points held, each handled now as a click that came
    // now would have been.
    virtual void startHeldRuns(int clicks) = 0;
    // Point `point` of `of`, at (x, y), added at a chosen pace or by a step.
    virtual void pointWatched(int point, int of, double x, double y, bool inside) = 0;
    // Where a run stands at its start and at an event pass: `point` of `of` made.
    virtual void runAt(int point, int of) = 0;
    // The chart's points were cleared for a new run.
    virtual void pointsCleared() = 0;
    // Runs began or ended: their curves changed.
    virtual void convergenceChanged() = 0;

protected:
    ~RunHost() = default;
};

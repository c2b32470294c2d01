#include "ConvergenceTracking.h"

#include "EstimationRun.h"

void ConvergenceTracking::addPoint(double x, double y, const std::string &label, TColor colour)
{
    window_.addPoint(x, y, label, colour);
    recorder_.addPoint(colour == insideColour);
}

void runEstimationTracked(WindowOperations &window, ConvergenceRecorder &recorder)
{
    const std::size_t openBefore = recorder.openRuns();
    ConvergenceTracking tracking(window, recorder);
    try {
        runEstimation(tracking);
    } catch (...) {
        while (recorder.openRuns() > openBefore)
            recorder.cutShort();
        throw;
    }
}

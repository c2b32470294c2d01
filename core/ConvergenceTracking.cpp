#include "ConvergenceTracking.h"

void ConvergenceTracking::addPoint(double x, double y, const std::string &label, TColor colour)
{
    window_.addPoint(x, y, label, colour);
    recorder_.addPoint(colour == insideColour);
}

void ConvergenceTracking::addPoints(const float *coordinates, const TColor *colours, int count,
                                    int &added)
{
    addPointsCounted(recorder_, colours, added,
                     [&] { window_.addPoints(coordinates, colours, count, added); });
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

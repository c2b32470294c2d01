/*
 * Forwards points to the window first and counts them afterwards, so a point refused by an
 * exception stays out of the curve. runEstimationTracked wraps a whole run this way and closes the
 * curve if the run fails.
 */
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

void ConvergenceTracking::addClassifiedPoints(const float *coordinates,
                                              const std::uint64_t *insideBits, int insideCount,
                                              int count, int &added)
{
    addPointsCounted(
        recorder_, [insideBits](int i) { return insideBit(insideBits, i); }, added,
        [&] { window_.addClassifiedPoints(coordinates, insideBits, insideCount, count, added); },
        WholeBlock{count, insideCount});
}

void runEstimationTracked(WindowOperations &window, ConvergenceRecorder &recorder)
{
    // Runs open at this depth are the ones this run interrupted, and they must survive its
    // failure. Nothing is cut short if the run fails before its curve begins or after its last
    // point, which has already ended the curve.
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

// What an estimation run needs of the window that shows it: the point count text, a progress
// bar, an event pass, a point series, a result list and, beside its lines, the results as
// numbers. The main window realises these on its
// controls, the command-line tool on a terminal, and the tests on recording fakes.
#pragma once

#include "Colour.h"
#include "PointClasses.h"
#include "RunResult.h"

#include <cstdint>
#include <string>

class WindowOperations {
public:
    virtual ~WindowOperations() = default;

    virtual std::string pointCountText() = 0;
    virtual void setProgressMax(std::int32_t maximum) = 0;
    virtual void setProgressPosition(std::int32_t position) = 0;
    // Lets the window's pending events through; may start a nested run.
    virtual void processMessages() = 0;
    virtual std::int32_t pointCount() = 0;
    virtual void clearPoints() = 0;
    virtual void addPoint(double x, double y, const std::string &label, TColor colour) = 0;
    // The points the run draws between two event passes, x and y in turn, with their colours,
    // unlabelled. By default one addPoint each; a window that can take them at once overrides
    // it. `added` counts the points taken, so that when one is refused (the call throws) the
    // run knows how far it got.
    virtual void addPoints(const float *coordinates, const TColor *colours, int count, int &added)
    {
        const std::string noLabel;
        for (; added < count; ++added)
            addPoint(coordinates[2 * added], coordinates[2 * added + 1], noLabel, colours[added]);
    }
    // The same points as the run classified them, whether each is inside (insideBit), and how
    // many of the `count` are: by default with the
    // colour of each (red inside, blue outside) to addPoints. A window that keeps the two
    // classes apart without colouring each point overrides it.
    virtual void addClassifiedPoints(const float *coordinates, const std::uint64_t *insideBits,
                                     int insideCount, int count, int &added);
    // Where the next `count` points' coordinates may be written, x and y in turn, by a run that
    // then hands them to addPoints or addClassifiedPoints at this very place; null (the
    // default) where they are to be handed over from elsewhere. Valid until the window's next
    // call.
    virtual float *placeForPoints(int) { return nullptr; }
    virtual void appendResultLine(const std::string &line) = 0;
    // The run's results as numbers, once its three lines are appended.
    virtual void appendResult(const RunResult &result) = 0;
};

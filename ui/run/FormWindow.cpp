#include "run/FormWindow.h"

#include "controls/GroupedNumber.h"

#include "ConvergenceTracking.h"
#include "EstimationRun.h"
#include "controls/Memo.h"
#include "controls/ProgressBar.h"
#include "model/TPointSeries.h"
#include "run/ResultLanguageChoice.h"
#include "run/RunHost.h"
#include "run/WindowRuns.h"

#include <QLineEdit>

#include <cstdint>
#include <string>

FormWindow::FormWindow(WindowRuns &runs, RunHost &host, RunPacing &pacing,
                       const RunControls &controls)
    : runs_(runs),
      host_(host),
      controls_(controls),
      points_(controls.points),
      curves_(runs.convergence()),
      paced_(pacing.active()),
      pacing_(pacing)
{}

std::string FormWindow::pointCountText() { return controls_.count.text().toStdString(); }

void FormWindow::setProgressMax(std::int32_t maximum)
{
    points_.checkRoomFor(maximum);
    // The curve begins once the count is accepted: a refused count adds none.
    curves_.beginRun(maximum);
    controls_.progress.SetMax(maximum);
    progressStarted_ = true;
    pointsDue_ = maximum;
    runNumber_ = runs_.runStarted();
    host_.convergenceChanged();
    host_.runAt(0, maximum);
}

void FormWindow::setProgressPosition(std::int32_t position)
{
    controls_.progress.SetPosition(position);
    // After the event pass that follows point `position`; a run started inside this one has
    // ended by now.
    pointsAdded_ = position + 1;
    madeAtPass_ = position + 1;
    countAtPass_ = points_.Count();
    host_.runAt(pointsAdded_, pointsDue_);
}

void FormWindow::processMessages()
{
    // What a wait between points held back happens here, where it would have at full speed.
    if (pacing_.holdsSomething())
        host_.startHeldRuns(pacing_.takeHeldClicks());
    host_.eventPass();
    paced_ = pacing_.active();
}

std::int32_t FormWindow::pointCount() { return points_.Count(); }

void FormWindow::clearPoints()
{
    points_.Clear();
    host_.pointsCleared();
    countAtPass_ = 0;
}

void FormWindow::addPoint(double x, double y, const std::string &label, TColor colour)
{
    if (paced_) [[unlikely]]
        pacing_.beforePoint(schedule_);
    try {
        points_.AddXY(x, y, label, colour);
    } catch (const PointMemoryShort &) {
        stopForMemory();
    }
    curves_.addPoint(colour == insideColour);
    if (paced_) [[unlikely]]
        pacedPoint(x, y, colour);
}

void FormWindow::addPoints(const float *coordinates, const TColor *colours, int count, int &added)
{
    try {
        if (!paced_) [[likely]] {
            // The block at once; the curve counts the points the series took, also when it
            // refused one.
            addPointsCounted(curves_, colours, added,
                             [&] { points_.addPoints(coordinates, colours, count, added); });
            return;
        }
        // One at a time, each when its time has come.
        for (; added < count; ++added) {
            const double x = coordinates[2 * added];
            const double y = coordinates[2 * added + 1];
            pacing_.beforePoint(schedule_);
            points_.AddXY(x, y, noLabel_, colours[added]);
            curves_.addPoint(colours[added] == insideColour);
            pacedPoint(x, y, colours[added]);
            if (!paced_) {
                // Back to full speed during the wait: the rest of the block at once.
                ++added;
                return addPoints(coordinates, colours, count, added);
            }
        }
    } catch (const PointMemoryShort &) {
        stopForMemory();
    }
}

void FormWindow::addClassifiedPoints(const float *coordinates, const std::uint64_t *insideBits,
                                     int insideCount, int count, int &added)
{
    if (paced_) [[unlikely]] {
        // One at a time, by colour.
        WindowOperations::addClassifiedPoints(coordinates, insideBits, insideCount, count, added);
        return;
    }
    try {
        addPointsCounted(
            curves_, [insideBits](int i) { return insideBit(insideBits, i); }, added,
            [&] {
                points_.addPointsChoosing(coordinates, insideBits, insideColour, outsideColour,
                                          count, added);
            },
            WholeBlock{count, insideCount});
    } catch (const PointMemoryShort &) {
        stopForMemory();
    }
}

float *FormWindow::placeForPoints(int count)
{
    return paced_ ? nullptr : points_.placeForPoints(count);
}

void FormWindow::pacedPoint(double x, double y, TColor colour)
{
    ++pointsAdded_;
    // The bar shows where the run stands, point by point, as the run itself does at every
    // hundredth.
    controls_.progress.SetPosition(pointsAdded_ - 1);
    host_.pointWatched(pointsAdded_, pointsDue_, x, y, colour == insideColour);
    paced_ = pacing_.active();
}

void FormWindow::stopForMemory() const
{
    const long long made = madeAtPass_ + (points_.Count() - countAtPass_);
    throw Exception("Not enough memory for " + std::to_string(pointsDue_) +
                    " points; the run stopped after " + groupedNumber(made).toStdString());
}

void FormWindow::appendResultLine(const std::string &line)
{
    // In the language chosen; the design's Korean as the run wrote it by default.
    const QString shown = controls_.language.line(line);
    controls_.results.addLine(shown.toStdString());
    if (!linesShown_.isEmpty())
        linesShown_ += u'\n';
    linesShown_ += shown;
}

void FormWindow::appendResult(const RunResult &result) { runs_.runFinished(runNumber_, result); }

#include "run/FormWindow.h"

#include "controls/GroupedNumber.h"

#include "ConvergenceTracking.h"
#include "EstimationRun.h"
#include "main/Unit1.h"
#include "run/ResultLanguageChoice.h"
#include "saving/WindowSaving.h"

#include <cstdint>
#include <string>

FormWindow::FormWindow(TForm1 &form)
    : form_(form),
      points_(*form.Series3),
      curves_(form.convergence_),
      paced_(form.pacing().active()),
      pacing_(form.pacing())
{}

std::string FormWindow::pointCountText() { return form_.edtNumbers->text().toStdString(); }

void FormWindow::setProgressMax(std::int32_t maximum)
{
    points_.checkRoomFor(maximum);
    // The curve begins once the count is accepted: a refused count adds none.
    curves_.beginRun(maximum);
    form_.ProgressBar1->SetMax(maximum);
    progressStarted_ = true;
    pointsDue_ = maximum;
    // From here on the chart holds this run's points, not the numbers of the run before.
    form_.chartResult_.reset();
    runNumber_ = ++form_.runsStarted_;
    form_.convergenceChanged();
    form_.runAt(0, maximum);
}

void FormWindow::setProgressPosition(std::int32_t position)
{
    form_.ProgressBar1->SetPosition(position);
    // After the event pass that follows point `position`; a run started inside this one has
    // ended by now.
    pointsAdded_ = position + 1;
    madeAtPass_ = position + 1;
    countAtPass_ = points_.Count();
    form_.runAt(pointsAdded_, pointsDue_);
}

void FormWindow::processMessages()
{
    // What a wait between points held back happens here, where it would have at full speed.
    if (pacing_.holdsSomething())
        form_.startHeldRuns(pacing_.takeHeldClicks());
    form_.eventPass();
    paced_ = pacing_.active();
}

std::int32_t FormWindow::pointCount() { return points_.Count(); }

void FormWindow::clearPoints()
{
    points_.Clear();
    form_.watched_.clear();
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
    form_.ProgressBar1->SetPosition(pointsAdded_ - 1);
    form_.pointWatched(pointsAdded_, pointsDue_, x, y, colour == insideColour);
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
    const QString shown = form_.resultLanguage().line(line);
    form_.Memo1->addLine(shown.toStdString());
    if (!linesShown_.isEmpty())
        linesShown_ += u'\n';
    linesShown_ += shown;
}

void FormWindow::appendResult(const RunResult &result)
{
    form_.saving().runs().runShown(result);
    // A run started inside this one cleared the points, and this one added more after the
    // inner one finished: the chart holds the points of neither run alone.
    if (runNumber_ == form_.runsStarted_)
        form_.chartResult_ = result;
    else
        form_.chartResult_.reset();
}

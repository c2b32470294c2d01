#include "FormWindow.h"

#include "EstimationRun.h"
#include "Unit1.h"
#include "WindowSaving.h"

FormWindow::FormWindow(TForm1 &form)
    : form_(form), points_(*form.Series3), paced_(form.pacing().active()), pacing_(form.pacing())
{}

std::string FormWindow::pointCountText() { return form_.edtNumbers->text().toStdString(); }

void FormWindow::setProgressMax(std::int32_t maximum)
{
    points_.checkRoomFor(maximum);
    form_.ProgressBar1->SetMax(maximum);
    progressStarted_ = true;
    pointsDue_ = maximum;
    // From here on the chart holds this run's points, not the numbers of the run before.
    form_.chartResult_.reset();
    runNumber_ = ++form_.runsStarted_;
}

void FormWindow::setProgressPosition(std::int32_t position)
{
    form_.ProgressBar1->SetPosition(position);
    // After the event pass that follows point `position`.
    pointsAdded_ = position + 1;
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
}

void FormWindow::addPoint(double x, double y, const std::string &label, TColor colour)
{
    if (!paced_) [[likely]] {
        points_.AddXY(x, y, label, colour);
        return;
    }
    pacing_.beforePoint(schedule_);
    points_.AddXY(x, y, label, colour);
    ++pointsAdded_;
    pacedPoint(x, y, colour);
    paced_ = pacing_.active();
}

void FormWindow::pacedPoint(double x, double y, TColor colour)
{
    // The bar shows where the run stands, point by point, as the run itself does at every
    // hundredth.
    form_.ProgressBar1->SetPosition(pointsAdded_ - 1);
    form_.pointWatched(pointsAdded_, pointsDue_, x, y, colour == insideColour);
}

void FormWindow::appendResultLine(const std::string &line)
{
    form_.Memo1->addLine(line);
    if (!linesShown_.isEmpty())
        linesShown_ += u'\n';
    linesShown_ += QString::fromStdString(line);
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

#include "FormWindow.h"

#include "EstimationRun.h"
#include "Unit1.h"
#include "WindowSaving.h"

#include <string>

namespace {

// 164364289 as "164,364,289".
std::string grouped(long long number)
{
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

} // namespace

FormWindow::FormWindow(TForm1 &form)
    : form_(form), points_(*form.Series3), curves_(form.convergence_)
{}

std::string FormWindow::pointCountText() { return form_.edtNumbers->text().toStdString(); }

void FormWindow::setProgressMax(std::int32_t maximum)
{
    points_.checkRoomFor(maximum);
    // The curve begins once the count is accepted: a refused count adds none.
    curves_.beginRun(maximum);
    form_.ProgressBar1->SetMax(maximum);
    progressStarted_ = true;
    runCount_ = maximum;
    // From here on the chart holds this run's points, not the numbers of the run before.
    form_.chartResult_.reset();
    runNumber_ = ++form_.runsStarted_;
    form_.convergenceChanged();
}

void FormWindow::setProgressPosition(std::int32_t position)
{
    form_.ProgressBar1->SetPosition(position);
    // The pass after point `position`; a run started inside this one has ended by now.
    madeAtPass_ = position + 1;
    countAtPass_ = points_.Count();
}

void FormWindow::processMessages() { form_.eventPass(); }

std::int32_t FormWindow::pointCount() { return points_.Count(); }

void FormWindow::clearPoints()
{
    points_.Clear();
    countAtPass_ = 0;
}

void FormWindow::addPoint(double x, double y, const std::string &label, TColor colour)
{
    try {
        points_.AddXY(x, y, label, colour);
    } catch (const PointMemoryShort &) {
        stopForMemory();
    }
    curves_.addPoint(colour == insideColour);
}

void FormWindow::addPoints(const float *coordinates, const TColor *colours, int count, int &added)
{
    try {
        for (; added < count; ++added) {
            points_.AddXY(coordinates[2 * added], coordinates[2 * added + 1], noLabel_,
                          colours[added]);
            curves_.addPoint(colours[added] == insideColour);
        }
    } catch (const PointMemoryShort &) {
        stopForMemory();
    }
}

void FormWindow::stopForMemory() const
{
    const long long made = madeAtPass_ + (points_.Count() - countAtPass_);
    throw Exception("Not enough memory for " + std::to_string(runCount_) +
                    " points; the run stopped after " + grouped(made));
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

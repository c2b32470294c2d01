#include "FormWindow.h"

#include "Unit1.h"
#include "WindowSaving.h"

FormWindow::FormWindow(TForm1 &form) : form_(form), points_(*form.Series3) {}

std::string FormWindow::pointCountText() { return form_.edtNumbers->text().toStdString(); }

void FormWindow::setProgressMax(std::int32_t maximum)
{
    points_.CheckRoomFor(maximum);
    form_.ProgressBar1->SetMax(maximum);
    progressStarted_ = true;
    // The run announces its count once, as the bar's maximum.
    RunRecords::countAnnounced(shown_, maximum);
}

void FormWindow::setProgressPosition(std::int32_t position)
{
    form_.ProgressBar1->SetPosition(position);
}

void FormWindow::processMessages() { form_.eventPass(); }

std::int32_t FormWindow::pointCount() { return points_.Count(); }

void FormWindow::clearPoints() { points_.Clear(); }

void FormWindow::addPoint(double x, double y, const std::string &label, TColor colour)
{
    points_.AddXY(x, y, label, colour);
}

void FormWindow::appendResultLine(const std::string &line)
{
    form_.Memo1->AddLine(line);
    form_.Saving().runs().lineShown(shown_, line);
    if (!linesShown_.isEmpty())
        linesShown_ += u'\n';
    linesShown_ += QString::fromStdString(line);
}

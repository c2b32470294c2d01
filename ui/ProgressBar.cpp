#include "ProgressBar.h"

#include <algorithm>
#include <cmath>

TProgressBar::TProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    // A fresh Qt progress bar stands at -1 (no value yet); this one starts at 0.
    setRange(0, max_);
    setValue(0);
    shown_ = pictureOf(0);
}

TProgressBar::Picture TProgressBar::pictureOf(int position) const
{
    if (max_ == 0)
        return {0, 0};
    // The percentage as Qt words it: position * 100 / maximum, rounded.
    const int percent = static_cast<int>(std::lround(position * 100.0 / max_));
    const long long filled = static_cast<long long>(position) * width() / max_;
    return {percent, filled};
}

void TProgressBar::showPosition()
{
    shown_ = pictureOf(position_);
    setValue(position_);
}

void TProgressBar::SetPosition(int position)
{
    position_ = std::clamp(position, 0, max_);
    if (pictureOf(position_) != shown_)
        showPosition();
}

void TProgressBar::SetMax(int max)
{
    max_ = std::max(0, max);
    position_ = std::min(position_, max_);
    // Qt draws a busy indicator for an empty range; a maximum of 0 shows an empty bar instead.
    setRange(0, std::max(1, max_));
    showPosition();
}

void TProgressBar::resizeEvent(QResizeEvent *event)
{
    QProgressBar::resizeEvent(event);
    // From now on the filled width is counted in pixels of the new width.
    showPosition();
}

#include "controls/ProgressBar.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>
#include <cmath>

TProgressBar::TProgressBar(QWidget *parent) : QProgressBar(parent)
{
    // The design's bar draws no percentage; its value is still told to assistive technology.
    setTextVisible(false);
    // A fresh Qt progress bar stands at -1 (no value yet); this one starts at 0.
    setRange(0, max_);
    setValue(0);
    measureContents();
    shown_ = pictureOf(0);
    sinceShown_.start();
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, this, &TProgressBar::showPosition);
}

TProgressBar::Picture TProgressBar::pictureOf(int position) const
{
    if (max_ == 0)
        return {false, 0};
    return {position > 0, static_cast<long long>(position) * contentsWidth_ / max_};
}

void TProgressBar::measureContents()
{
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    contentsWidth_ =
        std::max(0, style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this).width());
}

int TProgressBar::screenFrameInterval() const
{
    const qreal rate = screen() != nullptr ? screen()->refreshRate() : 60;
    return static_cast<int>(std::lround(1000 / std::clamp<qreal>(rate, 20, 60)));
}

namespace {

// The least n >= 0 with n * denominator >= numerator, for numerator >= 0 and denominator > 0.
long long ceilDiv(long long numerator, long long denominator)
{
    return (numerator + denominator - 1) / denominator;
}

} // namespace

void TProgressBar::showPosition()
{
    pending_.stop();
    moveWaiting_ = false;
    shown_ = pictureOf(position_);
    setValue(position_);
    sinceShown_.restart();

    // The positions whose picture is the one shown: the filled pixels are the whole part of
    // position * width / max.
    if (max_ == 0 || position_ == 0) {
        samePictureFrom_ = 0;
        samePictureTo_ = 1;
        return;
    }
    long long from = 1;
    long long to = static_cast<long long>(max_) + 1;
    if (contentsWidth_ > 0) {
        from = std::max(from, ceilDiv(shown_.filledPixels * max_, contentsWidth_));
        to = std::min(to, ceilDiv((shown_.filledPixels + 1) * max_, contentsWidth_));
    }
    samePictureFrom_ = from;
    samePictureTo_ = to;
}

void TProgressBar::SetPosition(int position)
{
    position_ = std::clamp(position, 0, max_);
    // A run moves the bar every 100 points; most moves change nothing that shows.
    if (position_ >= samePictureFrom_ && position_ < samePictureTo_)
        return;
    // Back at 0 (a run has ended) shows at once; other moves wait for the next screen frame,
    // and a move waiting for it already shows the latest position when it comes.
    if (position_ == 0 || (!moveWaiting_ && sinceShown_.hasExpired(repaintInterval_))) {
        showPosition();
    } else if (!moveWaiting_) {
        pending_.start(
            static_cast<int>(std::max<qint64>(0, repaintInterval_ - sinceShown_.elapsed())));
        moveWaiting_ = true;
    }
}

void TProgressBar::SetMax(int max)
{
    max_ = std::max(0, max);
    position_ = std::min(position_, max_);
    // Qt draws a busy indicator for an empty range; a maximum of 0 shows an empty bar instead.
    setRange(0, std::max(1, max_));
    repaintInterval_ = screenFrameInterval();
    showPosition();
}

void TProgressBar::resizeEvent(QResizeEvent *event)
{
    QProgressBar::resizeEvent(event);
    measureContents();
    showPosition();
}

void TProgressBar::changeEvent(QEvent *event)
{
    QProgressBar::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        measureContents();
        showPosition();
    }
}

#include "ProgressBar.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>
#include <cmath>

TProgressBar::TProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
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
        return {false, 0, 0};
    return {position > 0, static_cast<long long>(position) * contentsWidth_ / max_,
            static_cast<long long>(position) * 100 / max_};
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

void TProgressBar::showPosition()
{
    pending_.stop();
    shown_ = pictureOf(position_);
    setValue(position_);
    sinceShown_.restart();
}

void TProgressBar::SetPosition(int position)
{
    position_ = std::clamp(position, 0, max_);
    if (pictureOf(position_) == shown_)
        return;
    // Back at 0 (a run has ended) shows at once; other moves wait for the next screen frame.
    if (position_ == 0 || sinceShown_.hasExpired(repaintInterval_))
        showPosition();
    else if (!pending_.isActive())
        pending_.start(
            static_cast<int>(std::max<qint64>(0, repaintInterval_ - sinceShown_.elapsed())));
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

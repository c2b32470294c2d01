/*
 * Limits how often texts are announced: say keeps the latest one, and sayWaiting announces it, at
 * once or when the timer fires.
 */
#include "run/WatchingAnnouncement.h"

#include <QWidget>

WatchingAnnouncement::WatchingAnnouncement(QWidget &window)
    : QObject(&window), announcement_(new ResultAnnouncement(window))
{
    announcement_->setObjectName(QStringLiteral("watchingAnnouncement"));
    later_.setSingleShot(true);
    connect(&later_, &QTimer::timeout, this, &WatchingAnnouncement::sayWaiting);
}

void WatchingAnnouncement::say(const QString &text)
{
    waiting_ = text;
    if (!since_.isValid() || since_.hasExpired(interval)) {
        sayWaiting();
        return;
    }
    // A running timer is left alone, so frequent calls cannot postpone it: 100 ms after an
    // announcement, a text waits 150 ms.
    if (!later_.isActive())
        later_.start(static_cast<int>(interval - since_.elapsed()));
}

void WatchingAnnouncement::sayWaiting()
{
    later_.stop();
    if (waiting_.isEmpty())
        return;
    announcement_->announce(waiting_);
    waiting_.clear();
    since_.start();
}

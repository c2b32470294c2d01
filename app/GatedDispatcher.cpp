#include "GatedDispatcher.h"

#include <QSocketNotifier>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <algorithm>

GatedDispatcher::GatedDispatcher() = default;

GatedDispatcher::~GatedDispatcher()
{
    platform_.store(nullptr, std::memory_order_release);
}

QAbstractEventDispatcher *GatedDispatcher::platform()
{
    if (QAbstractEventDispatcher *made = platform_.load(std::memory_order_relaxed))
        return made;
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    if (integration == nullptr)
        return nullptr;
    platformOwned_.reset(integration->createEventDispatcher());
    if (!platformOwned_)
        return nullptr;
    // Whoever waits on the dispatcher's signals waits on this one.
    connect(platformOwned_.get(), &QAbstractEventDispatcher::aboutToBlock, this,
            &QAbstractEventDispatcher::aboutToBlock, Qt::DirectConnection);
    connect(platformOwned_.get(), &QAbstractEventDispatcher::awake, this,
            &QAbstractEventDispatcher::awake, Qt::DirectConnection);
    platform_.store(platformOwned_.get(), std::memory_order_release);
    // A wake-up that came before the platform's dispatcher existed reaches it now.
    if (woken_.load(std::memory_order_acquire))
        platformOwned_->wakeUp();
    return platformOwned_.get();
}

bool GatedDispatcher::anythingWaits()
{
    if (woken_.load(std::memory_order_acquire) || Clock::now() >= deadline_)
        return true;
    if (descriptors_.empty() || ++passesSincePoll_ < descriptorPollEvery)
        return false;
    passesSincePoll_ = 0;
    return descriptorReady();
}

void GatedDispatcher::fullPassStarts()
{
    woken_.store(false, std::memory_order_seq_cst);
    passesSincePoll_ = 0;
}

void GatedDispatcher::fullPassEnded()
{
    const auto now = Clock::now();
    deadline_ = now + longestQuiet;
    QAbstractEventDispatcher *dispatcher = platform();
    if (dispatcher == nullptr)
        return;
    // The platform rounds what is left to the nearest millisecond: a millisecond less is early
    // enough for every timer.
    for (const auto &timer : timers_) {
        const int left = dispatcher->remainingTime(timer.first);
        if (left >= 0)
            dueNoLaterThan(now + std::chrono::milliseconds(left - 1));
    }
}

void GatedDispatcher::dueNoLaterThan(Clock::time_point deadline)
{
    deadline_ = std::min(deadline_, deadline);
}

bool GatedDispatcher::descriptorReady()
{
    for (pollfd &descriptor : descriptors_)
        descriptor.revents = 0;
    return ::poll(descriptors_.data(), descriptors_.size(), 0) > 0;
}

void GatedDispatcher::rebuildDescriptors()
{
    descriptors_.clear();
    for (QSocketNotifier *notifier : notifiers_) {
        short events = POLLIN;
        if (notifier->type() == QSocketNotifier::Write)
            events = POLLOUT;
        else if (notifier->type() == QSocketNotifier::Exception)
            events = POLLPRI;
        descriptors_.push_back(pollfd{static_cast<int>(notifier->socket()), events, 0});
    }
}

bool GatedDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    QAbstractEventDispatcher *dispatcher = platform();
    return dispatcher != nullptr && dispatcher->processEvents(flags);
}

void GatedDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    if (QAbstractEventDispatcher *dispatcher = platform())
        dispatcher->registerSocketNotifier(notifier);
    notifiers_.push_back(notifier);
    rebuildDescriptors();
}

void GatedDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    if (QAbstractEventDispatcher *dispatcher = platform())
        dispatcher->unregisterSocketNotifier(notifier);
    std::erase(notifiers_, notifier);
    rebuildDescriptors();
}

void GatedDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                    QObject *object)
{
    if (QAbstractEventDispatcher *dispatcher = platform())
        dispatcher->registerTimer(timerId, interval, timerType, object);
    timers_[timerId] = object;
    // A coarse timer may fire up to a twentieth of its interval early, a very coarse one up to a
    // second; the platform rounds to milliseconds besides.
    const qint64 early = timerType == Qt::VeryCoarseTimer ? 1000 : interval / 20;
    dueNoLaterThan(Clock::now() + std::chrono::milliseconds(interval - early - 1));
}

bool GatedDispatcher::unregisterTimer(int timerId)
{
    timers_.erase(timerId);
    QAbstractEventDispatcher *dispatcher = platform();
    return dispatcher != nullptr && dispatcher->unregisterTimer(timerId);
}

bool GatedDispatcher::unregisterTimers(QObject *object)
{
    std::erase_if(timers_, [object](const auto &timer) { return timer.second == object; });
    QAbstractEventDispatcher *dispatcher = platform();
    return dispatcher != nullptr && dispatcher->unregisterTimers(object);
}

QList<QAbstractEventDispatcher::TimerInfo> GatedDispatcher::registeredTimers(QObject *object) const
{
    QAbstractEventDispatcher *dispatcher = platform_.load(std::memory_order_acquire);
    return dispatcher != nullptr ? dispatcher->registeredTimers(object) : QList<TimerInfo>();
}

int GatedDispatcher::remainingTime(int timerId)
{
    QAbstractEventDispatcher *dispatcher = platform();
    return dispatcher != nullptr ? dispatcher->remainingTime(timerId) : -1;
}

void GatedDispatcher::wakeUp()
{
    woken_.store(true, std::memory_order_seq_cst);
    if (QAbstractEventDispatcher *dispatcher = platform_.load(std::memory_order_acquire))
        dispatcher->wakeUp();
}

void GatedDispatcher::interrupt()
{
    woken_.store(true, std::memory_order_seq_cst);
    if (QAbstractEventDispatcher *dispatcher = platform())
        dispatcher->interrupt();
}

void GatedDispatcher::startingUp()
{
    if (QAbstractEventDispatcher *dispatcher = platform())
        dispatcher->startingUp();
}

void GatedDispatcher::closingDown()
{
    if (QAbstractEventDispatcher *dispatcher = platform_.load(std::memory_order_acquire))
        dispatcher->closingDown();
}

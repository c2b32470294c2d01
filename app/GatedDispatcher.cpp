#include "GatedDispatcher.h"

#include <QSocketNotifier>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__) && __has_include(<x86intrin.h>) &&                  \
    __has_include(<cpuid.h>)
#include <cpuid.h>
#include <x86intrin.h>
#define CIRCLE_AREA_TIME_STAMP_COUNTER 1
#endif

namespace {

#ifdef CIRCLE_AREA_TIME_STAMP_COUNTER

// An invariant counter: one rate whatever the core's frequency or power state.
bool counterAtOneRate()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000007, &a, &b, &c, &d) != 0 && (d & (1u << 8)) != 0;
}

// Not ordered: read before the clock, it may come a few cycles early, which errs early.
std::uint64_t readTicks() { return __rdtsc(); }

// Read after the clock: not before the clock's reading has completed.
std::uint64_t readTicksAfter()
{
    _mm_lfence();
    return __rdtsc();
}

#else

bool counterAtOneRate() { return false; }
std::uint64_t readTicks() { return 0; }
std::uint64_t readTicksAfter() { return 0; }

#endif

std::int64_t nanoseconds(GatedDispatcher::Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

} // namespace

GatedDispatcher::GatedDispatcher() : tickPath_(counterAtOneRate()) {}

GatedDispatcher::~GatedDispatcher() { platform_.store(nullptr, std::memory_order_release); }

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
    // The timers and notifiers registered before the platform's dispatcher existed are handed
    // on to it now, each timer's interval counted from here.
    for (const auto &[timerId, timer] : timers_)
        platformOwned_->registerTimer(timerId, timer.interval.count(), timer.type, timer.object);
    for (QSocketNotifier *notifier : notifiers_)
        platformOwned_->registerSocketNotifier(notifier);
    // A wake-up that came before the platform's dispatcher existed reaches it now.
    if (woken_.load(std::memory_order_acquire))
        platformOwned_->wakeUp();
    return platformOwned_.get();
}

bool GatedDispatcher::setTickPath(bool on)
{
    if (on && !counterAtOneRate())
        return false;
    // Whatever the counter's deadline was, the clock's may have moved since: none until the
    // next full pass or reading of the clock.
    if (on && !tickPath_)
        ticks_.arm(readTicks(), 0, 0);
    tickPath_ = on;
    return true;
}

bool GatedDispatcher::anythingWaits()
{
    if (woken_.load(std::memory_order_acquire) || deadlineMayHaveCome())
        return true;
    if (descriptors_.empty() || ++passesSincePoll_ < descriptorPollEvery)
        return false;
    passesSincePoll_ = 0;
    return descriptorReady();
}

bool GatedDispatcher::deadlineMayHaveCome()
{
    if (!tickPath_)
        return Clock::now() >= deadline_;
    // The counter is cheaper to read than the clock (BM_GateCheck in bench/window times both).
    const std::uint64_t ticks = readTicks();
    if (ticks_.notYet(ticks))
        return false;
    const auto now = Clock::now();
    if (now >= deadline_)
        return true;
    // Not due after all: the counter's deadline from here on.
    ticks_.arm(ticks, nanoseconds(now), nanoseconds(deadline_));
    return false;
}

void GatedDispatcher::fullPassStarts()
{
    woken_.store(false, std::memory_order_seq_cst);
    passesSincePoll_ = 0;
}

void GatedDispatcher::fullPassEnded()
{
    const std::uint64_t ticks = tickPath_ ? readTicks() : 0;
    const auto now = Clock::now();
    if (tickPath_)
        ticks_.calibrate(TickDeadline::Pair{ticks, nanoseconds(now), readTicksAfter()});
    quietUntil_ = now + longestQuiet_;
    if (QAbstractEventDispatcher *dispatcher = platform()) {
        for (auto &[id, timer] : timers_) {
            // Rounded up: the timer is due no sooner than a millisecond less than this.
            const int left = dispatcher->remainingTime(id);
            if (left > 0)
                timer.due = std::max(timer.due, now + std::chrono::milliseconds(left - 1));
        }
    }
    earliestDueAgain(ticks, now);
}

void GatedDispatcher::timerFired(int timerId)
{
    const auto timer = timers_.find(timerId);
    if (timer == timers_.end())
        return;
    // The next timeout is the last one plus the interval, or later where the firing came late;
    // a coarse timer's may be moved earlier by its margin.
    timer->second.due += timer->second.interval - timer->second.early;
}

void GatedDispatcher::earliestDueAgain(std::uint64_t ticks, Clock::time_point now)
{
    deadline_ = quietUntil_;
    for (const auto &timer : timers_)
        deadline_ = std::min(deadline_, timer.second.due);
    if (tickPath_)
        ticks_.arm(ticks, nanoseconds(now), nanoseconds(deadline_));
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
    // Read before the platform reads its own: the first timeout is no sooner than this plus the
    // interval, less a coarse timer's margin (a twentieth of it, a second for a very coarse one)
    // and a millisecond for the platform's rounding.
    const std::uint64_t ticks = tickPath_ ? readTicks() : 0;
    const auto now = Clock::now();
    if (QAbstractEventDispatcher *dispatcher = platform())
        dispatcher->registerTimer(timerId, interval, timerType, object);
    using std::chrono::milliseconds;
    const milliseconds every(interval);
    const milliseconds early = timerType == Qt::PreciseTimer ? milliseconds(0)
        : timerType == Qt::VeryCoarseTimer                   ? milliseconds(1000)
                                                             : milliseconds(interval / 20 + 1);
    timers_[timerId] = Timer{object, every, early, now + every - early, timerType};
    earliestDueAgain(ticks, now);
}

bool GatedDispatcher::unregisterTimer(int timerId)
{
    timers_.erase(timerId);
    QAbstractEventDispatcher *dispatcher = platform();
    return dispatcher != nullptr && dispatcher->unregisterTimer(timerId);
}

bool GatedDispatcher::unregisterTimers(QObject *object)
{
    std::erase_if(timers_, [object](const auto &timer) { return timer.second.object == object; });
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
    // Any thread may call it: it reads the platform's dispatcher as wakeUp() does and never
    // makes it.
    woken_.store(true, std::memory_order_seq_cst);
    if (QAbstractEventDispatcher *dispatcher = platform_.load(std::memory_order_acquire))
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

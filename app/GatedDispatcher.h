// The main thread's event dispatcher: the platform's own, wrapped, so that an event pass can ask
// cheaply whether anything waits for it. Everything is forwarded to the platform's dispatcher;
// on the way the gate notes each wake-up (a posted event, a window-system event, input), each
// timer, and each socket notifier, whose descriptors it polls only every few passes. Installed
// by the application object before Qt's application exists; part of app/, used by nothing below.
// Where the processor's time-stamp counter runs at one rate whatever the core's speed or power
// state, the gate looks at the time through the counter and reads the clock only once the
// counter shows that the earliest deadline may have come (TickDeadline.h).
//
// Qt hands out the platform's dispatcher only through its private platform integration: the
// public API can replace the main thread's dispatcher but not reach the one it replaces, which
// alone knows the window system (xcb's queue from its reader thread, for one). It is therefore
// built only against the Qt version whose private headers it was written for.
#pragma once

#include "TickDeadline.h"

#include <QAbstractEventDispatcher>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

class GatedDispatcher final : public QAbstractEventDispatcher {
public:
    using Clock = std::chrono::steady_clock;

    // Passes between two polls of the socket notifiers' descriptors.
    static constexpr unsigned descriptorPollEvery = 8;
    // The longest a full pass waits while nothing says it is needed: the catch-all for sources
    // of events the gate cannot see (a GLib source of another library, say).
    static constexpr std::chrono::microseconds defaultLongestQuiet{1000};

    GatedDispatcher();
    ~GatedDispatcher() override;

    // Whether a full event pass may find something: woken since the last full pass began, a timer
    // due, a watched descriptor ready (looked at every few calls), or the quiet stretch over.
    bool anythingWaits();
    // Around a full pass: wake-ups from its start on count for the next one; afterwards the
    // earliest timer due is asked of the platform's dispatcher again.
    void fullPassStarts();
    void fullPassEnded();
    // A timer's event is being delivered: it fired, and is next due an interval on.
    void timerFired(int timerId);
    // Tests stretch it to show that each kind of source opens the gate by itself.
    void setLongestQuiet(std::chrono::microseconds quiet) { longestQuiet_ = quiet; }
    // Whether the timer check looks at the time-stamp counter first: on wherever the processor's
    // counter runs at one rate and this build can read it. Tests turn it off to try the clock
    // alone; turning it on is refused (false) where it cannot be. tickPathActive() says whether
    // the counter's rate is known, so that the counter now stands in for the clock.
    bool setTickPath(bool on);
    bool tickPathActive() const { return tickPath_ && ticks_.calibrated(); }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                       QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;
    void wakeUp() override;
    void interrupt() override;
    void startingUp() override;
    void closingDown() override;

private:
    // The platform's dispatcher, made on first use from the main thread once Qt's platform
    // integration exists; null before then.
    QAbstractEventDispatcher *platform();
    bool deadlineMayHaveCome();
    bool descriptorReady();
    void rebuildDescriptors();
    // From the counter read just before the clock read `now` (0 where the gate does not use it).
    void earliestDueAgain(std::uint64_t ticks, Clock::time_point now);

    // What the gate knows of a timer: no later than `due` the platform may fire it. The
    // platform tells what is left only in whole milliseconds, rounded up; a timer's own firings
    // tell more.
    struct Timer {
        QObject *object;
        std::chrono::milliseconds interval;
        std::chrono::milliseconds early;
        Clock::time_point due;
        Qt::TimerType type;
    };

    std::unique_ptr<QAbstractEventDispatcher> platformOwned_;
    // Read by wakeUp(), which any thread may call.
    std::atomic<QAbstractEventDispatcher *> platform_{nullptr};
    // Set by wakeUp() from any thread, cleared by the main thread as a full pass begins.
    std::atomic<bool> woken_{true};

    // The rest belongs to the main thread.
    std::unordered_map<int, Timer> timers_;
    Clock::time_point quietUntil_{};
    std::chrono::microseconds longestQuiet_ = defaultLongestQuiet;
    std::vector<QSocketNotifier *> notifiers_;
    std::vector<pollfd> descriptors_;
    Clock::time_point deadline_{};
    // deadline_ in counter ticks, while tickPath_ is on.
    TickDeadline ticks_;
    bool tickPath_;
    unsigned passesSincePoll_ = 0;
};

#include "run/RunPacing.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

class SteadyClock final : public PaceClock {
public:
    SteadyClock()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
    }

    std::int64_t nanoseconds() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void wait(std::optional<std::int64_t> deadline) override
    {
        if (deadline) {
            // Qt's timers count milliseconds: faster paces add the points due at each tick,
            // still evenly to the eye.
            const std::int64_t rest = *deadline - nanoseconds();
            timer_.start(
                static_cast<int>(std::clamp<std::int64_t>((rest + 999'999) / 1'000'000, 1, 1000)));
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    // Wakes the wait when nothing else does; its timeout does nothing more.
    QTimer timer_;
};

// A run that fell behind by more than this (a run inside it, a dialog, a paint that took long)
// starts its schedule anew rather than catch up in a burst.
constexpr std::int64_t longestCatchUp = 50'000'000;

} // namespace

RunPacing::RunPacing(std::function<void()> eventPass)
    : eventPass_(std::move(eventPass)), clock_(std::make_unique<SteadyClock>())
{}

RunPacing::~RunPacing() = default;

void RunPacing::setClock(std::unique_ptr<PaceClock> clock) { clock_ = std::move(clock); }

void RunPacing::update()
{
    active_ = speed_ != fullSpeed || paused_;
    ++epoch_;
    if (changed_)
        changed_();
}

void RunPacing::setSpeed(int pointsPerSecond)
{
    speed_ = std::max(pointsPerSecond, fullSpeed);
    update();
}

void RunPacing::setPaused(bool paused)
{
    paused_ = paused;
    if (!paused)
        steps_ = 0;
    update();
}

void RunPacing::step(int points)
{
    // Steps go to a run that waits: pressed before Run, they would put points down at once
    // when it starts.
    if (!paused_ || waiting_ == 0)
        return;
    steps_ += points;
    if (changed_)
        changed_();
}

void RunPacing::holdClick()
{
    ++heldClicks_;
    // Run means go: a new run does not start paused.
    if (paused_)
        setPaused(false);
}

int RunPacing::takeHeldClicks()
{
    if (held_) {
        // Thrown once: the pass that throws it again ends this run, and the runs around it
        // get it from their own passes.
        const std::exception_ptr held = std::exchange(held_, nullptr);
        heldClicks_ = 0;
        std::rethrow_exception(held);
    }
    return std::exchange(heldClicks_, 0);
}

void RunPacing::turn(std::optional<std::int64_t> deadline)
{
    clock_->wait(deadline);
    try {
        eventPass_();
    } catch (...) {
        if (!held_)
            held_ = std::current_exception();
    }
}

void RunPacing::beforePoint(PaceSchedule &schedule)
{
    struct Waiting {
        int &count;
        explicit Waiting(int &c) : count(c) { ++count; }
        ~Waiting() { --count; }
        Waiting(const Waiting &) = delete;
        Waiting &operator=(const Waiting &) = delete;
    } const waiting(waiting_);

    for (;;) {
        if (holdsSomething())
            return;
        if (paused_) {
            if (steps_ > 0) {
                --steps_;
                schedule.anchored = false;
                return;
            }
            turn(std::nullopt);
            continue;
        }
        if (speed_ == fullSpeed)
            return;
        const std::int64_t interval = 1'000'000'000 / speed_;
        const std::int64_t now = clock_->nanoseconds();
        if (!schedule.anchored || schedule.epoch != epoch_ ||
            now - schedule.nextDue > std::max(interval, longestCatchUp)) {
            schedule = {now, epoch_, true};
        }
        if (now >= schedule.nextDue) {
            schedule.nextDue += interval;
            return;
        }
        turn(schedule.nextDue);
    }
}

// How fast a run in the window adds its points: as fast as it can (the default), or at a
// chosen number of points a second, and paused or stepped point by point. The window's
// realisation of addPoint asks before each point; the run itself knows nothing of it, so it
// draws the same points whatever the pace.
//
// While a run waits between points the window stays live, but nothing may start a run or end
// this one there: the run holds the next points drawn ahead in its block. So a click on Run is
// held and handed on at the run's next event pass, and whatever the event pass throws (the
// program closing) is kept and thrown again there; the waits before that pass are skipped.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The time a paced run goes by, and how it waits: the steady clock and the event loop, or a
// test's clock it moves on itself.
class PaceClock {
public:
    virtual ~PaceClock() = default;
    virtual std::int64_t nanoseconds() = 0;
    // One turn of the event loop: handles what is waiting, or waits for an event until
    // `deadline` (without one, until an event comes).
    virtual void wait(std::optional<std::int64_t> deadline) = 0;
};

// Where one run stands on its schedule: when its next point is due, in the pacing's epoch.
struct PaceSchedule {
    std::int64_t nextDue = 0;
    unsigned epoch = 0;
    bool anchored = false;
};

class RunPacing {
public:
    // `eventPass` is the window's event pass, made after every wait to learn whether the
    // program is closing.
    explicit RunPacing(std::function<void()> eventPass);
    ~RunPacing();

    static constexpr int fullSpeed = 0;
    int speed() const { return speed_; }
    void setSpeed(int pointsPerSecond);
    bool paused() const { return paused_; }
    void setPaused(bool paused);
    // While paused and a run waits: lets its next `points` points through.
    void step(int points);
    // The outermost run ended: steps it did not take are not kept for the next.
    void runsEnded() { steps_ = 0; }

    void setClock(std::unique_ptr<PaceClock> clock);
    PaceClock &clock() { return *clock_; }

    // Whether a run must ask before each point: not at full speed, unpaused, with nothing held.
    bool active() const { return active_; }
    // Returns once the run may add its next point.
    void beforePoint(PaceSchedule &schedule);
    // Whether a run is waiting between two points now.
    bool waiting() const { return waiting_ > 0; }

    // A click on Run while a run waits: resumes a paused run, which goes straight on to its next
    // event pass, where takeHeldClicks hands the click on.
    void holdClick();
    bool holdsSomething() const { return heldClicks_ > 0 || held_ != nullptr; }
    // At a run's event pass: throws again what a wait's event pass threw, else returns the
    // clicks held and forgets them.
    int takeHeldClicks();

    // Called whenever the speed, the pause or the steps change.
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    void update();
    void turn(std::optional<std::int64_t> deadline);

    std::function<void()> eventPass_;
    std::function<void()> changed_;
    std::unique_ptr<PaceClock> clock_;
    int speed_ = fullSpeed;
    bool paused_ = false;
    int steps_ = 0;
    bool active_ = false;
    int waiting_ = 0;
    // Bumped when the pace changes or a pause ends: every run starts its schedule anew.
    unsigned epoch_ = 0;
    int heldClicks_ = 0;
    std::exception_ptr held_;
};

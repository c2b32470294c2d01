// The gate's look at the time through the time-stamp counter, fed with the readings of a
// simulated counter: the gate it stands in for opens at the very check the clock alone would
// open it, whatever the counter's rate, the margin, and the counter's jumps; where it cannot
// tell, it says so and the clock is read.
#include "TickDeadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t us = 1000;
constexpr std::int64_t ms = 1000 * us;

// A counter at a rate in ticks a nanosecond of the clock; from given moments on it may read
// more or fewer ticks (it jumped) or run at another rate.
class Counter {
public:
    explicit Counter(double rate) { pieces_.push_back(Piece{0, 5e11, rate}); }

    std::uint64_t at(std::int64_t ns) const
    {
        const Piece *piece = &pieces_.front();
        for (const Piece &later : pieces_)
            if (later.fromNs <= ns)
                piece = &later;
        return static_cast<std::uint64_t>(piece->ticks +
                                          piece->rate * static_cast<double>(ns - piece->fromNs));
    }
    // From `ns` on: `ticks` ticks at `rate`.
    void setAt(std::int64_t ns, double ticks, double rate)
    {
        pieces_.push_back(Piece{ns, ticks, rate});
    }
    void jumpAt(std::int64_t ns, double byTicks)
    {
        setAt(ns, static_cast<double>(at(ns)) + byTicks, rateAt(ns));
    }
    double rateAt(std::int64_t ns) const
    {
        double rate = pieces_.front().rate;
        for (const Piece &later : pieces_)
            if (later.fromNs <= ns)
                rate = later.rate;
        return rate;
    }
    // The clock read at `ns` between two readings of the counter `window` ns either side.
    TickDeadline::Pair pair(std::int64_t ns, std::int64_t window) const
    {
        return TickDeadline::Pair{at(ns - window), ns, at(ns + window)};
    }

private:
    struct Piece {
        std::int64_t fromNs;
        double ticks;
        double rate;
    };
    std::vector<Piece> pieces_;
};

struct Round {
    std::int64_t openedAt = 0;
    // The first check at or after the deadline: where the clock alone opens the gate.
    std::int64_t clockOpensAt = 0;
    long checks = 0;
    long clockReadings = 0;
};

// A full pass at passNs, then the gate's checks every `step` until it opens, as the gate does
// them: the counter first; where it cannot tell, the clock, and while the deadline is still
// ahead, the counter's deadline again from there.
Round untilTheGateOpens(TickDeadline &deadline, const Counter &counter, std::int64_t passNs,
                        std::int64_t window, std::int64_t left, std::int64_t step)
{
    deadline.calibrate(counter.pair(passNs, window));
    const std::int64_t due = passNs + left;
    deadline.arm(counter.at(passNs - window), passNs, due);
    Round round;
    round.clockOpensAt = passNs + step * ((std::max<std::int64_t>(left, 0) + step - 1) / step);
    if (round.clockOpensAt == passNs)
        round.clockOpensAt += step;
    for (std::int64_t ns = passNs + step;; ns += step) {
        ++round.checks;
        const std::uint64_t ticks = counter.at(ns);
        if (deadline.notYet(ticks))
            continue;
        ++round.clockReadings;
        if (ns >= due) {
            round.openedAt = ns;
            return round;
        }
        deadline.arm(ticks, ns, due);
    }
}

// Full passes a millisecond apart from 0 until the rate is known.
std::int64_t calibrated(TickDeadline &deadline, const Counter &counter, std::int64_t window)
{
    std::int64_t ns = 0;
    for (; ns <= 20 * ms && !deadline.calibrated(); ns += ms)
        deadline.calibrate(counter.pair(ns, window));
    return ns;
}

TEST(TickDeadline, ShowsNothingUntilItsRateIsKnown)
{
    const Counter counter(2.4);
    TickDeadline deadline;
    EXPECT_FALSE(deadline.notYet(counter.at(0)));
    // Armed with the first pair, then with the second: nothing measured yet, or one stretch
    // that nothing has checked, and the clock must be read at every check.
    for (const std::int64_t pass : {std::int64_t(0), ms}) {
        deadline.calibrate(counter.pair(pass, 20));
        deadline.arm(counter.at(pass - 20), pass, pass + 500 * us);
        EXPECT_FALSE(deadline.calibrated());
        for (const std::int64_t later : {std::int64_t(0), us, 100 * us})
            EXPECT_FALSE(deadline.notYet(counter.at(pass + later)));
    }
    // The second stretch, in agreement with the first, measures it.
    deadline.calibrate(counter.pair(2 * ms, 20));
    ASSERT_TRUE(deadline.calibrated());
    EXPECT_NEAR(deadline.rate(), 2.4, 2.4 / 1024);
    EXPECT_LE(deadline.rateLowerBound(), 2.4);
    deadline.arm(counter.at(2 * ms - 20), 2 * ms, 2 * ms + 500 * us);
    EXPECT_TRUE(deadline.notYet(counter.at(2 * ms + us)));
}

TEST(TickDeadline, OpensTheGateAtTheClocksCheckOverRatesMarginsAndTimesLeft)
{
    for (const double rate : {0.5, 1.0, 2.445, 3.7, 10.0}) {
        for (const unsigned margin : {2u, 8u, 64u}) {
            for (const std::int64_t window : {std::int64_t(0), std::int64_t(40)}) {
                for (const std::int64_t left : {std::int64_t(1), std::int64_t(700), 100 * us, ms,
                                                20 * ms, 1000 * ms, 3600'000 * ms}) {
                    SCOPED_TRACE("rate " + std::to_string(rate) + ", margin 1/" +
                                 std::to_string(margin) + ", window " + std::to_string(window) +
                                 " ns, " + std::to_string(left) + " ns left");
                    const Counter counter(rate);
                    TickDeadline deadline(margin);
                    const std::int64_t pass = calibrated(deadline, counter, window);
                    ASSERT_TRUE(deadline.calibrated());
                    EXPECT_NEAR(deadline.rate(), rate, rate / 1024);
                    const std::int64_t step = std::max<std::int64_t>(left / 4096, 1);
                    const Round round =
                        untilTheGateOpens(deadline, counter, pass, window, left, step);
                    EXPECT_EQ(round.openedAt, round.clockOpensAt);
                    // Where the deadline is far enough for the counter to tell, it stands in
                    // for the clock at almost every check.
                    if (left >= 100 * us && left <= TickDeadline::longestAheadNs) {
                        EXPECT_LE(round.clockReadings * 50, round.checks);
                    }
                }
            }
        }
    }
}

TEST(TickDeadline, AClockSlewedSinceTheRateWasMeasuredIsCoveredByTheMargin)
{
    // The clock's pace may be adjusted by up to 500 parts a million: the counter then runs
    // faster or slower against it than measured.
    for (const double change : {1.0 - 1.0 / 2000, 1.0 + 1.0 / 2000}) {
        SCOPED_TRACE("rate times " + std::to_string(change));
        Counter counter(2.4);
        TickDeadline deadline;
        std::int64_t pass = calibrated(deadline, counter, 40);
        counter.setAt(pass, static_cast<double>(counter.at(pass)), 2.4 * change);
        for (const std::int64_t left : {10 * us, ms, 500 * ms, 10 * us}) {
            const Round round = untilTheGateOpens(deadline, counter, pass, 40, left, left / 4096);
            EXPECT_TRUE(deadline.calibrated());
            EXPECT_EQ(round.openedAt, round.clockOpensAt);
            EXPECT_LE(round.clockReadings * 50, round.checks);
            pass = round.openedAt;
        }
    }
}

TEST(TickDeadline, ADeadlineThatHasComeShowsNothing)
{
    const Counter counter(2.4);
    TickDeadline deadline;
    const std::int64_t pass = calibrated(deadline, counter, 20);
    for (const std::int64_t left : {std::int64_t(0), std::int64_t(-1), -ms}) {
        deadline.arm(counter.at(pass), pass, pass + left);
        for (const std::uint64_t ahead : {0, 1, 1000})
            EXPECT_FALSE(deadline.notYet(counter.at(pass) + ahead)) << left << " ns left";
    }
}

TEST(TickDeadline, AReadingBelowTheArmedOneOrFarAheadShowsNothing)
{
    const Counter counter(2.4);
    TickDeadline deadline;
    const std::int64_t pass = calibrated(deadline, counter, 20);
    const std::uint64_t armed = counter.at(pass);
    deadline.arm(armed, pass, pass + ms);
    EXPECT_TRUE(deadline.notYet(armed));
    EXPECT_TRUE(deadline.notYet(armed + 1000));
    const std::uint64_t far = std::numeric_limits<std::uint64_t>::max() / 2;
    for (const std::uint64_t reading :
         {armed - 1, armed - 1000000, std::uint64_t(0), armed + far,
          armed + counter.at(ms) - counter.at(0), std::numeric_limits<std::uint64_t>::max()})
        EXPECT_FALSE(deadline.notYet(reading)) << reading;
}

// Rounds of full passes, each opening at a deadline 800 µs after it, with the counter jumping
// once in between; every round the gate opens at the clock's check.
struct Jump {
    const char *name;
    std::int64_t atNs;
    // Ticks the counter jumps by, as nanoseconds of its rate; or, where resetTo >= 0, it starts
    // again from that reading.
    double byNs;
    double resetTo;
    // Whether the pass after it finds the rate no longer known.
    bool measuresAgain;
};

TEST(TickDeadline, AJumpingCounterNeverOpensTheGateLate)
{
    const Jump jumps[] = {
        {"back past the armed reading, mid-round", 7 * ms + 300 * us, -5.0 * ms, -1, true},
        {"back to almost zero, the machine suspended", 7 * ms + 300 * us, 0, 1000, true},
        {"ahead by 10 ms, mid-round", 7 * ms + 300 * us, 10.0 * ms, -1, true},
        {"ahead by a day", 7 * ms + 300 * us, 86400e3 * ms, -1, true},
        {"ahead by 10 ms before the rate is known", 1 * ms + 500 * us, 10.0 * ms, -1, false},
        {"back before the rate is known", 1 * ms + 500 * us, -3.0 * ms, -1, false},
        {"ahead by 50 ns, between two cores", 7 * ms + 300 * us, 50, -1, false},
    };
    constexpr double rate = 2.4;
    for (const Jump &jump : jumps) {
        SCOPED_TRACE(jump.name);
        Counter counter(rate);
        if (jump.resetTo >= 0)
            counter.setAt(jump.atNs, jump.resetTo, rate);
        else
            counter.jumpAt(jump.atNs, jump.byNs * rate);
        TickDeadline deadline;
        std::int64_t pass = 0;
        std::int64_t passBefore = -1;
        bool measuresAgain = false;
        for (int passes = 0; passes < 40; ++passes) {
            const bool calibratedBefore = deadline.calibrated();
            const Round round = untilTheGateOpens(deadline, counter, pass, 40, 800 * us, 250);
            ASSERT_EQ(round.openedAt, round.clockOpensAt) << "round " << passes;
            // The first pass after the jump.
            if (passBefore < jump.atNs && pass > jump.atNs && calibratedBefore)
                measuresAgain = !deadline.calibrated();
            passBefore = pass;
            pass = round.openedAt;
        }
        EXPECT_EQ(measuresAgain, jump.measuresAgain);
        // Measured again after the jump, at the counter's own rate.
        EXPECT_TRUE(deadline.calibrated());
        EXPECT_NEAR(deadline.rate(), rate, rate / 1024);
    }
}

TEST(TickDeadline, APairTakenWhileTheThreadWasPreemptedIsLeftOut)
{
    const Counter counter(2.4);
    TickDeadline deadline;
    const std::int64_t pass = calibrated(deadline, counter, 40) + 2 * ms;
    // Half a millisecond either side of the clock's reading, against tens of nanoseconds.
    deadline.calibrate(counter.pair(pass, 500 * us));
    EXPECT_TRUE(deadline.calibrated());
    EXPECT_NEAR(deadline.rate(), 2.4, 2.4 / 1024);
    const Round round = untilTheGateOpens(deadline, counter, pass + ms, 40, ms, 250);
    EXPECT_EQ(round.openedAt, round.clockOpensAt);
    EXPECT_LE(round.clockReadings * 50, round.checks);
}

} // namespace

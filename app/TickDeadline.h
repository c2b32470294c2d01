// The event gate's cheap look at the time: while the processor's time-stamp counter shows that
// the earliest deadline cannot have come yet, the gate need not read the clock. The counter's
// rate against the clock is measured from pairs of readings the gate takes at full passes, and
// its deadline is set early by a margin, so that it never says "not yet" where the clock would
// say "due". It knows nothing of Qt nor of the counter: the readings are handed in. Part of app/.
#pragma once

#include <cstdint>

class TickDeadline {
public:
    // The clock read between two readings of the counter, one just before and one just after.
    struct Pair {
        std::uint64_t ticksBefore;
        std::int64_t ns;
        std::uint64_t ticksAfter;
    };

    // A deadline is set this share of the time left early (8: at 7/8 of it), which covers the
    // clock's slewing and the counters of two cores that differ by a little.
    static constexpr unsigned defaultMarginShare = 8;
    // The longest time ahead a deadline is set in counter ticks; beyond, the clock is read again.
    static constexpr std::int64_t longestAheadNs = 1'000'000'000;

    explicit TickDeadline(unsigned marginShare = defaultMarginShare);

    // A pair taken at a full pass. The rate is known once the pairs since the first measure it to
    // a thousandth and the stretches between them agree. A counter that went back, or a stretch
    // that disagrees with the rate measured before it (the counter jumped, or the machine was
    // suspended), starts the measuring again from this pair.
    void calibrate(const Pair &pair);
    bool calibrated() const { return calibrated_; }
    // Ticks a nanosecond: the measured rate and its lower bound; 0 until calibrated.
    double rate() const { return calibrated_ ? (known_.low + known_.high) / 2.0 : 0.0; }
    double rateLowerBound() const { return calibrated_ ? known_.low : 0.0; }

    // Sets the deadline from a counter reading taken just before the clock read nowNs. Until
    // calibrated, or where the deadline has come, nothing shows "not yet".
    void arm(std::uint64_t ticks, std::int64_t nowNs, std::int64_t deadlineNs);

    // Whether this reading shows that the armed deadline cannot have come. Never for a reading
    // below the one armed from (the counter went back) or at or past the ticks' deadline.
    bool notYet(std::uint64_t ticks) const { return ticks - armedAt_ < span_; }

private:
    // What a stretch between two pairs says of the rate, in ticks a nanosecond.
    struct Bounds {
        double low;
        double high;
    };
    static Bounds between(const Pair &from, const Pair &to);
    void startFrom(const Pair &pair);

    unsigned marginShare_;
    bool anchored_ = false;
    bool calibrated_ = false;
    Pair anchor_{};
    Pair last_{};
    // The rate from the anchor to the last pair, once there is a stretch between them (and so
    // stretches_ is not 0).
    Bounds known_{};
    int stretches_ = 0;
    std::uint64_t armedAt_ = 0;
    std::uint64_t span_ = 0;
};

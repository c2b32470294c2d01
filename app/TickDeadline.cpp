#include "TickDeadline.h"

#include <algorithm>

namespace {

// The rate is known once the pairs bound it to this share of itself.
constexpr double exactShare = 1024;
// A stretch whose pairs bound its rate less closely than this share is too short to say
// anything, or was disturbed (the thread was preempted between two readings): it is skipped,
// and the next pair is measured from the one before it.
constexpr double stretchShare = 256;
// How far a stretch's rate may stray from the rate measured before it: more, and the counter
// jumped or the machine stood still.
constexpr double agreeShare = 64;

} // namespace

TickDeadline::TickDeadline(unsigned marginShare) : marginShare_(std::max(marginShare, 2u)) {}

TickDeadline::Bounds TickDeadline::between(const Pair &from, const Pair &to)
{
    // The clock was read somewhere inside each pair, so the ticks between the two readings of
    // the clock are at least the inner distance and at most the outer one.
    const double ns = static_cast<double>(to.ns - from.ns);
    return Bounds{static_cast<double>(to.ticksBefore - from.ticksAfter) / ns,
                  static_cast<double>(to.ticksAfter - from.ticksBefore) / ns};
}

void TickDeadline::startFrom(const Pair &pair)
{
    anchored_ = true;
    calibrated_ = false;
    stretches_ = 0;
    anchor_ = pair;
    last_ = pair;
}

void TickDeadline::calibrate(const Pair &pair)
{
    if (pair.ticksAfter < pair.ticksBefore) {
        // The counter went back between two readings: nothing measured so far holds.
        anchored_ = false;
        calibrated_ = false;
        return;
    }
    if (!anchored_ || pair.ticksBefore < last_.ticksAfter || pair.ns <= last_.ns) {
        startFrom(pair);
        return;
    }
    const Bounds stretch = between(last_, pair);
    if (stretch.low <= 0.0 || stretch.high - stretch.low > stretch.low / stretchShare)
        return;
    if (stretches_ != 0 &&
        (stretch.high < known_.low * (1.0 - 1.0 / agreeShare) ||
         stretch.low > known_.high * (1.0 + 1.0 / agreeShare))) {
        startFrom(pair);
        return;
    }
    known_ = between(anchor_, pair);
    last_ = pair;
    ++stretches_;
    // Two stretches at least, so that the first was checked against the second.
    calibrated_ = stretches_ >= 2 && known_.high - known_.low <= known_.low / exactShare;
}

void TickDeadline::arm(std::uint64_t ticks, std::int64_t nowNs, std::int64_t deadlineNs)
{
    armedAt_ = ticks;
    span_ = 0;
    if (!calibrated_ || deadlineNs <= nowNs)
        return;
    const double left = static_cast<double>(std::min(deadlineNs - nowNs, longestAheadNs));
    const double early = left - left / marginShare_;
    // The counter was read before the clock, so counting from it errs early as well. However
    // absurd the rate measured, the span stays a number of ticks.
    constexpr double longestSpan = 0x1p62;
    span_ = static_cast<std::uint64_t>(
        std::min({early * rate(), left * rateLowerBound(), longestSpan}));
}

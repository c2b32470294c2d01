// Independent runs: the points of a run as a pure function of a seed and the run's number,
// through the counter-based generator Philox4x32-10. Any thread can make any run, in any order,
// and a run's points never depend on which runs were made before it, on which thread or how
// many beside it. The mapping is fixed so that a run can be made again in another language:
//   key = (seed mod 2^32, floor(seed / 2^32)) for a seed from 0 to 2^64 - 1;
//   for run r (from 1) and j = 0, 1, 2, ..., the counter (j, r mod 2^32, floor(r / 2^32), 0)
//   gives the words u0 ... u3; point 2j is (c(u0), c(u1)) and point 2j + 1 is (c(u2), c(u3)),
//   where c(u) = (2 floor(u / 2^8) + 1) 2^-24 - 1, exact in single precision, symmetric about 0
//   and inside (-1, 1);
//   a point is inside as the design's run decides it (isInsideUnitCircle).
#pragma once

#include "Philox.h"
#include "PointClasses.h"

#include <atomic>
#include <cstdint>
#include <string_view>
class PhiloxStream {
public:
    // The seed 1 unless told: what the windows start with.
    static constexpr std::uint64_t defaultSeed = 1;

    explicit PhiloxStream(std::uint64_t seed = defaultSeed)
        : seed_(seed),
          key_{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)}
    {}

    std::uint64_t seed() const { return seed_; }
    const philox::Key &key() const { return key_; }

    // The counter of pair j of run `run`.
    static philox::Counter counter(std::uint64_t run, std::uint32_t j)
    {
        return {j, static_cast<std::uint32_t>(run), static_cast<std::uint32_t>(run >> 32), 0};
    }

    // Points first ... first + count - 1 of run `run` (count at least 0): their coordinates, x
    // and y in turn, into xy (2 * count floats), and when `insideBits` is given, whether each is
    // inside as bit i % 64 of word i / 64 (the words are written whole, bits past count clear).
    // Returns how many are inside. `first + count` is at most 2^32 * 2.
    std::int32_t points(std::uint64_t run, std::int64_t first, int count, float *xy,
                        std::uint64_t *insideBits = nullptr) const;

    // How many of the first n points of run `run` (n at least 1; Exception otherwise) are inside,
    // without keeping any. With `stop` given it is looked at every few thousand points and the
    // count ends there once it is set: `points` then says how many were counted.
    InsideCount countInside(std::uint64_t run, std::int32_t n,
                            const std::atomic<bool> *stop = nullptr) const;

    bool operator==(const PhiloxStream &) const = default;

private:
    std::uint64_t seed_;
    philox::Key key_;
};

// The seed a text gives: decimal digits, blanks around them allowed, from 0 to 2^64 - 1.
// Raises Exception with the reason for any other text.
std::uint64_t seedFromText(std::string_view text);

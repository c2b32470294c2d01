#include "ShortestFloat.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

// A single of biased exponent b in [fastLow, fastHigh] is m * 2^e with m of 24 bits and
// e = b - 150 in [-47, -24]; its neighbours lie one unit 2^e away (half of that below a power of
// two).
constexpr unsigned fastLow = 127 - 24;
constexpr unsigned fastHigh = 126;
// From 2^-9 up, the fixed form is always the shorter one.
constexpr unsigned fixedLow = 127 - 9;

// For each such exponent: the least decimal scale K with 10^K >= 2^-e, so that the value scaled
// by 10^K has the unit of its rounding interval in [1, 10); and 5^K with the shift that makes
// 4 * m * 5^K / 2^shift that scaled value (10^K = 5^K * 2^K), all within 64 bits.
struct Scale {
    int decimals;
    int shift;
    std::uint64_t pow5;
};

constexpr std::array<Scale, fastHigh - fastLow + 1> scales = [] {
    std::array<Scale, fastHigh - fastLow + 1> table{};
    for (unsigned b = fastLow; b <= fastHigh; ++b) {
        const int e = static_cast<int>(b) - 150;
        int k = 0;
        std::uint64_t pow10 = 1;
        std::uint64_t pow5 = 1;
        while (pow10 < (std::uint64_t{1} << -e)) {
            pow10 *= 10;
            pow5 *= 5;
            ++k;
        }
        table[b - fastLow] = {k, 2 - e - k, pow5};
    }
    return table;
}();

// The same for the fixed range, in units of 2^-24 of a decimal unit for every exponent: the
// value is m * multiplier, the interval reaches `reach` either side of it (less `grain`, the
// smallest step of the value, when its ends do not belong), all below 2^52.
struct FixedScale {
    std::uint32_t multiplier;
    std::uint32_t reach;
    std::uint32_t grain;
    int decimals;
};

constexpr std::array<FixedScale, fastHigh - fixedLow + 1> fixedScales = [] {
    std::array<FixedScale, fastHigh - fixedLow + 1> table{};
    for (unsigned b = fixedLow; b <= fastHigh; ++b) {
        const Scale &scale = scales[b - fastLow];
        const std::uint64_t grain = std::uint64_t{1} << (24 - scale.shift);
        table[b - fixedLow] = {static_cast<std::uint32_t>(4 * scale.pow5 * grain),
                               static_cast<std::uint32_t>(2 * scale.pow5 * grain),
                               static_cast<std::uint32_t>(grain), scale.decimals};
    }
    return table;
}();

constexpr char digitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233"
                              "343536373839404142434445464748495051525354555657585960616263646566"
                              "676869707172737475767778798081828384858687888990919293949596979899";

int digitCount(std::uint32_t value)
{
    int count = 1;
    for (std::uint32_t limit = 10; count < 10 && value >= limit; limit *= 10)
        ++count;
    return count;
}

// Exactly `count` decimal digits of `value`, ending at `last`.
void writeDigits(char *last, std::uint32_t value, int count)
{
    for (; count >= 2; count -= 2) {
        last -= 2;
        std::memcpy(last, digitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (count == 1)
        *--last = static_cast<char>('0' + value);
}

// Every value of the fast range, by the rules below; the rare ones take this longer way.
char *writeScaled(char *first, float value, std::uint32_t bits)
{
    const unsigned biased = (bits >> 23) & 0xFF;
    const Scale &scale = scales[biased - fastLow];
    const std::uint32_t m = (bits & 0x7FFFFF) | 0x800000;
    // Scaled by 10^K and by 2^shift: the value, and how far its rounding interval reaches below
    // and above it (half a unit, a quarter below a power of two). The interval's ends belong to
    // it when m is even, as rounding to nearest, ties to even, gives them to the even m.
    const std::uint64_t v = std::uint64_t{4} * m * scale.pow5;
    const std::uint64_t below = (m == 0x800000 ? 1 : 2) * scale.pow5;
    const std::uint64_t above = 2 * scale.pow5;
    const bool endsBelong = m % 2 == 0;
    const int shift = scale.shift;
    const auto inInterval = [&](std::uint64_t candidate) {
        const std::uint64_t scaled = candidate << shift;
        return endsBelong ? scaled >= v - below && scaled <= v + above
                          : scaled > v - below && scaled < v + above;
    };

    // The interval is from 0.75 to 10 units wide, so it holds at most one multiple of ten; when it
    // holds one, that is the shortest text. Otherwise the shortest are the integers in it, and of
    // them the one nearest to the value, a tie going to the even one.
    const std::uint64_t floor = v >> shift;
    const std::uint64_t tens = floor / 10 * 10;
    std::uint64_t chosen;
    if (inInterval(tens)) {
        chosen = tens;
    } else if (inInterval(tens + 10)) {
        chosen = tens + 10;
    } else {
        const bool lowIn = inInterval(floor);
        const bool highIn = inInterval(floor + 1);
        if (lowIn && highIn) {
            const std::uint64_t rest = v - (floor << shift);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            chosen = rest < half ? floor : rest > half ? floor + 1 : floor + (floor & 1);
        } else if (lowIn || highIn) {
            chosen = lowIn ? floor : floor + 1;
        } else {
            return std::to_chars(first, first + shortestFloatRoom, value).ptr;
        }
    }

    int exponent = -scale.decimals; // value ~ chosen * 10^exponent
    while (chosen % 10 == 0) {
        chosen /= 10;
        ++exponent;
    }
    const auto digits = static_cast<std::uint32_t>(chosen);
    const int count = digitCount(digits);
    const int scientific = exponent + count - 1; // negative: the value is below 1

    char *out = first;
    if (bits >> 31)
        *out++ = '-';
    // "0.00ddd" against "d.dde-0X": fixed when it is not longer.
    const int leadingZeros = -scientific - 1;
    if (leadingZeros <= 2 + (count > 1)) {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < leadingZeros; ++i)
            *out++ = '0';
        writeDigits(out + count, digits, count);
        return out + count;
    }
    writeDigits(out + count + 1, digits, count);
    out[0] = out[1];
    if (count > 1) {
        out[1] = '.';
        out += count + 1;
    } else {
        out += 1;
    }
    const int magnitude = -scientific;
    *out++ = 'e';
    *out++ = '-';
    std::memcpy(out, digitPairs + 2 * magnitude, 2);
    return out + 2;
}

// The eight decimal digits of `value` (below 10^8, leading zeros included) as ASCII in one
// 64-bit word, the first digit in the byte stored first: each step splits every lane of the
// word in two with a multiplication (Granlund and Montgomery's division by a constant).
inline std::uint64_t eightDigits(std::uint32_t value)
{
    const std::uint64_t high = value / 10000;
    const std::uint64_t low = value % 10000;
    std::uint64_t lanes; // two lanes of 32 bits, then four of 16, then eight of 8
    if constexpr (std::endian::native == std::endian::little)
        lanes = high | low << 32;
    else
        lanes = low | high << 32;
    std::uint64_t quotients = ((lanes * 10486) >> 20) & 0x0000007F0000007F; // / 100
    if constexpr (std::endian::native == std::endian::little)
        lanes = quotients | (lanes - quotients * 100) << 16;
    else
        lanes = quotients << 16 | (lanes - quotients * 100);
    quotients = ((lanes * 103) >> 10) & 0x000F000F000F000F; // / 10
    if constexpr (std::endian::native == std::endian::little)
        lanes = quotients | (lanes - quotients * 10) << 8;
    else
        lanes = quotients << 8 | (lanes - quotients * 10);
    return lanes + 0x3030303030303030;
}

// How many of the eight digits of `word` (from eightDigits) are trailing zeros.
inline int trailingZeroDigits(std::uint64_t word)
{
    const std::uint64_t digits = word ^ 0x3030303030303030; // a '0' becomes a zero byte
    // The lowest bit of the first digit keeps the count from a word of zeros, which would take a
    // branch; an all-zero word is counted by the comparison.
    const int allZeros = digits == 0;
    if constexpr (std::endian::native == std::endian::little)
        return std::countl_zero(digits | 1) / 8 + allZeros;
    else
        return std::countr_zero(digits | (std::uint64_t{1} << 56)) / 8 + allZeros;
}

} // namespace

// The common case, magnitudes from 2^-9 to 1 that are no power of two, is written without a
// branch on the digits: the run's points are random, and a mispredicted branch per digit would
// cost more than all the arithmetic.
char *writeShortestFloat(char *first, float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const unsigned biased = (bits >> 23) & 0xFF;
    if (biased < fastLow || biased > fastHigh)
        return std::to_chars(first, first + shortestFloatRoom, value).ptr;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (biased < fixedLow || fraction == 0)
        return writeScaled(first, value, bits);

    const FixedScale &scale = fixedScales[biased - fixedLow];
    const std::uint32_t m = fraction | 0x800000;
    constexpr std::uint64_t unit = std::uint64_t{1} << 24;
    const std::uint64_t v = std::uint64_t{m} * scale.multiplier;
    const std::uint64_t reach = scale.reach - (scale.grain & (0 - (m & 1)));
    const std::uint64_t floor = v >> 24;
    const std::uint64_t rest = v & (unit - 1);
    const std::uint64_t lastDigit = floor % 10;
    const std::uint64_t aboveTens = (lastDigit << 24) + rest; // v - tens
    // Selected with masks, not branches, and compared through a difference's sign bit, which the
    // compiler cannot turn back into a branch (all values are below 2^52): the multiple of ten
    // at or below, the one above, or else the integer nearest to the value (a tie going to the
    // even one) or, when that one is outside, the other neighbour.
    const auto atMost = [](std::uint64_t a, std::uint64_t b) { return ((b - a) >> 63) ^ 1; };
    std::uint64_t up = (rest + (unit / 2 - 1) + (floor & 1)) >> 24;
    const std::uint64_t distance = rest + ((unit - 2 * rest) & (0 - up));
    up ^= atMost(distance, reach) ^ 1;
    std::uint64_t step = lastDigit + up; // from tens
    step += (10 - step) & (0 - atMost(10 * unit - aboveTens, reach));
    step &= atMost(aboveTens, reach) - 1;
    const auto chosen = static_cast<std::uint32_t>(floor - lastDigit + step);

    // "0." and the K decimals of chosen * 10^-K (K from 8 to 10), less their trailing zeros.
    const std::uint32_t top = chosen >= 100000000; // below 2 * 10^8
    const std::uint64_t last8 = eightDigits(chosen - (100000000 & (0 - top)));
    char *out = first;
    *out = '-';
    out += bits >> 31;
    std::memcpy(out, "0.000000", 8);
    const int decimals = scale.decimals;
    out[decimals - 7] = static_cast<char>('0' + top);
    out[1] = '.';
    std::memcpy(out + decimals - 6, &last8, 8);
    return out + 2 + decimals - trailingZeroDigits(last8);
}

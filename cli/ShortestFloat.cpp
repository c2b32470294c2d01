#include "ShortestFloat.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

// A single of biased exponent b in [fastLow, fastHigh] is m * 2^e with m of 24 bits and
// e = b - 150 in [-47, -24]; its neighbours lie one unit 2^e away (half of that below a power of
// two). From 2^-9 up the inline path writes all but the powers of two; this one writes those and
// the magnitudes from 2^-24 to 2^-9 that a run draws now and then.
constexpr unsigned fastLow = 127 - 24;
constexpr unsigned fastHigh = 126;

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

// Every value of the range, by the rules below; the rare ones take to_chars.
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

} // namespace

char *writeShortestFloatRest(char *first, float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const unsigned biased = (bits >> 23) & 0xFF;
    if (biased < fastLow || biased > fastHigh)
        return std::to_chars(first, first + shortestFloatRoom, value).ptr;
    return writeScaled(first, value, bits);
}

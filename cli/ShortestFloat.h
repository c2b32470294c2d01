// The shortest decimal text of a single that reads back to the same single: exactly the
// characters std::to_chars(first, last, value) writes, fixed or scientific, whichever is shorter.
// The points file writes two of them per point, and nearly all of a run's values (magnitudes from
// 2^-9 to 1) are written here, inline, with a few 64-bit multiplications and no branch on the
// digits; the rest go to writeShortestFloatRest, out of line, which leaves them to std::to_chars.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The room to give for one value: the text is at most 15 characters long, but the writing may
// use a few more bytes after it.
inline constexpr std::size_t shortestFloatRoom = 24;

// Every value outside the inline path below: magnitudes below 2^-9 or from 1 up, powers of two,
// zeros, infinities and NaNs. The same contract as writeShortestFloat.
char *writeShortestFloatRest(char *first, float value);

namespace shortestFloatDetail {

// Magnitudes from 2^-9 to 1: m * 2^e with m of 24 bits and e = biased - 150 in [-32, -24]. Those
// are always written fixed, "0." and K decimals (K from 8 to 10, the least with 10^K >= 2^-e: the
// rounding interval is then 1 to 10 units of the last decimal wide). `multiplier` is
// 5^(K-1) * 2^(e+K+31): m * multiplier is the value exactly, in units of 2^-32 of the decimal
// before the last (10^-(K-1)), and it is also the interval's width in those units.
inline constexpr unsigned fixedLow = 127 - 9;
inline constexpr unsigned fixedHigh = 126;

struct FixedScale {
    std::uint32_t multiplier;
    int decimals;
};

inline constexpr std::array<FixedScale, fixedHigh - fixedLow + 1> fixedScales = [] {
    std::array<FixedScale, fixedHigh - fixedLow + 1> table{};
    for (unsigned biased = fixedLow; biased <= fixedHigh; ++biased) {
        const int e = static_cast<int>(biased) - 150;
        int k = 0;
        std::uint64_t pow10 = 1;
        while (pow10 < (std::uint64_t{1} << -e)) {
            pow10 *= 10;
            ++k;
        }
        std::uint64_t multiplier = std::uint64_t{1} << (e + k + 31);
        for (int i = 0; i < k - 1; ++i)
            multiplier *= 5;
        table[biased - fixedLow] = {static_cast<std::uint32_t>(multiplier), k};
    }
    return table;
}();

inline constexpr bool littleEndian = std::endian::native == std::endian::little;

// The three digits of every number below 1000, as the first three bytes in memory of a 32-bit
// word: 4 KB, which stays in the first-level cache where the 40 KB of four digits would not.
struct ThreeDigits {
    std::uint32_t words[1000];
};

inline constexpr ThreeDigits threeDigits = [] {
    ThreeDigits table{};
    for (std::uint32_t i = 0; i < 1000; ++i) {
        const std::uint32_t digits[] = {'0' + i / 100, '0' + i / 10 % 10, '0' + i % 10};
        table.words[i] = littleEndian ? digits[0] | digits[1] << 8 | digits[2] << 16
                                      : digits[0] << 24 | digits[1] << 16 | digits[2] << 8;
    }
    return table;
}();

// The eight decimal digits of `value` (below 10^8, leading zeros included) as ASCII in one
// 64-bit word, the first digit in the byte stored first.
inline std::uint64_t eightDigits(std::uint32_t value)
{
    const std::uint32_t thousands = value / 1000;
    const std::uint32_t millions = thousands / 1000;
    const std::uint64_t high = threeDigits.words[millions]; // its first digit is a zero
    const std::uint64_t middle = threeDigits.words[thousands - millions * 1000];
    const std::uint64_t low = threeDigits.words[value - thousands * 1000];
    if constexpr (littleEndian)
        return high >> 8 | middle << 16 | low << 40;
    else
        return (high << 8) << 32 | middle << 16 | low >> 8;
}

// How many of the eight digits of `word` (from eightDigits) are trailing zeros; one at least
// must be no zero.
inline int trailingZeroDigits(std::uint64_t word)
{
    const std::uint64_t digits = word ^ 0x3030303030303030; // a '0' becomes a zero byte
    return (littleEndian ? std::countl_zero(digits) : std::countr_zero(digits)) / 8;
}

} // namespace shortestFloatDetail

// Writes `value` at `first`, which has at least shortestFloatRoom bytes of room; returns the end
// of the text.
inline char *writeShortestFloat(char *first, float value)
{
    using namespace shortestFloatDetail;
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const unsigned biased = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (biased - fixedLow > fixedHigh - fixedLow || fraction == 0)
        return writeShortestFloatRest(first, value);

    const FixedScale &scale = fixedScales[biased - fixedLow];
    const std::uint32_t m = fraction | 0x800000;
    const std::uint64_t v = std::uint64_t{m} * scale.multiplier;
    const auto tens = static_cast<std::uint32_t>(v >> 32); // whole units of 10^-(K-1)
    const auto rest = static_cast<std::uint32_t>(v);
    // The interval reaches half its width either side; its ends belong to it when m is even, as
    // rounding to nearest, ties to even, gives them to the even m.
    const std::uint32_t reach = (scale.multiplier >> 1) - (m & 1);
    // It is narrower than one unit of 10^-(K-1), so it holds at most one multiple of that unit;
    // when it holds one, that is the shortest text (whichever neighbour of the value it is).
    // Otherwise the shortest have K decimals, and as the interval reaches further than half a
    // decimal either side, the nearest of them to the value is in it (a tie going to the even).
    // Which of them it is depends on the digits, so no branch decides it: a branch would be
    // mispredicted about every other time. The multiple is `tens` or the one after; the nearest,
    // `tens` and one more decimal, from 1 to 9 (a 0, or a 9 rounded up, would be a multiple).
    const std::uint32_t downIn = rest <= reach;
    const std::uint32_t upIn = (std::uint64_t{1} << 32) - rest <= reach;
    const std::uint32_t multiple = downIn | upIn;
    const std::uint64_t decimal = std::uint64_t{rest} * 10;
    const auto lastDigit = static_cast<std::uint32_t>(decimal >> 32);
    const auto roundUp =
        static_cast<std::uint32_t>(((decimal & 0xFFFFFFFF) + 0x7FFFFFFF + (lastDigit & 1)) >> 32);

    // "0." and the K - 1 decimals of `tens` as eight digits (below 1.25 * 10^7; below 10^7 where
    // K is 8 or 10, and then the first, a zero, stands where the point or the third decimal
    // goes), then either the last decimal or nothing and the multiple's trailing zeros taken off.
    const std::uint64_t digits = eightDigits(tens + upIn);
    const int zeros = trailingZeroDigits(digits);
    char *out = first;
    *out = '-';
    out += bits >> 31;
    std::memcpy(out, "0.00", 4);
    const int decimals = scale.decimals;
    std::memcpy(out + decimals - 7, &digits, 8);
    out[1] = '.';
    out[decimals + 1] = static_cast<char>('0' + lastDigit + roundUp);
    return out + decimals + 2 - static_cast<int>(multiple) -
        (zeros & (0 - static_cast<int>(multiple)));
}

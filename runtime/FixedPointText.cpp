#include "FixedPointText.h"

#include "Exception.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#ifdef FIXED_POINT_TEXT_HAS_FLOAT128
#include <math.h> // glibc's frexpf128
#endif

namespace {

// The widest range the engine takes, binary128's (x87's long double has the same exponents).
constexpr int widestMaxExponent = 16384;
constexpr int widestMaxExponent10 = 4932;
constexpr int widestMinExponent = -16381;
constexpr int widestDigits = 128;

// An unsigned integer of 32-bit limbs, least significant first, held on the stack: just what the
// exact fixed-point conversion below needs. The largest it makes, a huge value's significand
// shifted by some 11,400 bits or 5^4932, takes about 360 limbs; 32-bit limbs keep the 64-bit
// intermediates portable to 32-bit targets.
struct Number {
    static constexpr int capacity = widestMaxExponent / 32 + 8;
    std::uint32_t limb[capacity];
    int size = 0;

    bool isZero() const { return size == 0; }
    void trim()
    {
        while (size > 0 && limb[size - 1] == 0)
            --size;
    }
    void grow(int newSize)
    {
        if (newSize > capacity) // cannot happen in the widest range; never write past the end
            throw Exception("FloatToStrF: number too large to convert");
        for (int i = size; i < newSize; ++i)
            limb[i] = 0;
        size = newSize;
    }
};

void multiplySmall(Number &x, std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (int i = 0; i < x.size; ++i) {
        const std::uint64_t product = std::uint64_t{x.limb[i]} * factor + carry;
        x.limb[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) {
        x.grow(x.size + 1);
        x.limb[x.size - 1] = static_cast<std::uint32_t>(carry);
    }
}

// Divides x in place; returns the remainder.
std::uint32_t divideSmall(Number &x, std::uint32_t divisor)
{
    std::uint64_t remainder = 0;
    for (int i = x.size - 1; i >= 0; --i) {
        const std::uint64_t current = (remainder << 32) | x.limb[i];
        x.limb[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    x.trim();
    return static_cast<std::uint32_t>(remainder);
}

constexpr std::uint32_t fivePow13 = 1220703125; // the largest power of five in 32 bits

void multiplyByPowerOfFive(Number &x, int exponent)
{
    for (; exponent >= 13; exponent -= 13)
        multiplySmall(x, fivePow13);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent)
        rest *= 5;
    multiplySmall(x, rest);
}

// 5^exponent for the exponents that huge values need (up to some 4950), from a table of
// 5^(64 j) made once, so that a huge value costs a few passes over its limbs, not hundreds.
void setPowerOfFive(Number &x, int exponent)
{
    constexpr int step = 64;
    constexpr int largest = widestMaxExponent10 + step;
    static const std::vector<std::vector<std::uint32_t>> table = [] {
        std::vector<std::vector<std::uint32_t>> powers;
        Number power;
        power.grow(1);
        power.limb[0] = 1;
        for (int e = 0; e <= largest; e += step) {
            powers.emplace_back(power.limb, power.limb + power.size);
            multiplyByPowerOfFive(power, step);
        }
        return powers;
    }();
    const int index = std::min(exponent / step, static_cast<int>(table.size()) - 1);
    const std::vector<std::uint32_t> &power = table[static_cast<std::size_t>(index)];
    x.size = 0;
    x.grow(static_cast<int>(power.size()));
    std::copy(power.begin(), power.end(), x.limb);
    multiplyByPowerOfFive(x, exponent - index * step);
}

void shiftLeft(Number &x, int bits)
{
    if (x.isZero())
        return;
    const int words = bits / 32;
    const int rest = bits % 32;
    const int oldSize = x.size;
    x.grow(oldSize + words + 1);
    x.limb[oldSize + words] = 0;
    for (int i = oldSize - 1; i >= 0; --i) {
        const std::uint32_t limb = x.limb[i];
        x.limb[i] = 0;
        if (rest != 0)
            x.limb[i + words + 1] |= limb >> (32 - rest);
        x.limb[i + words] = limb << rest;
    }
    x.trim();
}

// Returns whether a 1 bit was shifted out.
bool shiftRight(Number &x, int bits)
{
    const int words = bits / 32;
    const int rest = bits % 32;
    bool lost = false;
    for (int i = 0; i < std::min(words, x.size); ++i)
        lost = lost || x.limb[i] != 0;
    if (words >= x.size) {
        x.size = 0;
        return lost;
    }
    lost = lost || (x.limb[words] & ((std::uint32_t{1} << rest) - 1)) != 0;
    const int newSize = x.size - words;
    for (int i = 0; i < newSize; ++i) {
        const std::uint32_t high =
            rest != 0 && i + words + 1 < x.size ? x.limb[i + words + 1] << (32 - rest) : 0;
        x.limb[i] = (x.limb[i + words] >> rest) | high;
    }
    x.size = newSize;
    x.trim();
    return lost;
}

// Divides u in place by v (not zero), long division after Knuth (TAOCP 4.3.1, algorithm D);
// returns whether the remainder is not zero.
bool divide(Number &u, const Number &v)
{
    const int n = v.size;
    if (u.size < n) {
        const bool remainder = !u.isZero();
        u.size = 0;
        return remainder;
    }
    if (n == 1)
        return divideSmall(u, v.limb[0]) != 0;

    // Normalise so that the divisor's top limb has its top bit set.
    const int m = u.size;
    const int s = std::countl_zero(v.limb[n - 1]);
    const auto high = [s](std::uint32_t limb) {
        return static_cast<std::uint32_t>(std::uint64_t{limb} >> (32 - s));
    };
    Number vn, un;
    vn.grow(n);
    un.grow(m + 1);
    for (int i = n - 1; i > 0; --i)
        vn.limb[i] = (v.limb[i] << s) | high(v.limb[i - 1]);
    vn.limb[0] = v.limb[0] << s;
    un.limb[m] = high(u.limb[m - 1]);
    for (int i = m - 1; i > 0; --i)
        un.limb[i] = (u.limb[i] << s) | high(u.limb[i - 1]);
    un.limb[0] = u.limb[0] << s;

    constexpr std::uint64_t base = std::uint64_t{1} << 32;
    const std::uint64_t vTop = vn.limb[n - 1];
    const std::uint64_t vNext = vn.limb[n - 2];
    u.size = 0;
    u.grow(m - n + 1);
    for (int j = m - n; j >= 0; --j) {
        const std::uint64_t top = (std::uint64_t{un.limb[j + n]} << 32) | un.limb[j + n - 1];
        std::uint64_t qhat = top / vTop;
        std::uint64_t rhat = top % vTop;
        while (qhat >= base || qhat * vNext > ((rhat << 32) | un.limb[j + n - 2])) {
            --qhat;
            rhat += vTop;
            if (rhat >= base)
                break;
        }
        std::int64_t borrow = 0;
        std::int64_t t = 0;
        for (int i = 0; i < n; ++i) {
            const std::uint64_t product = qhat * vn.limb[i];
            t = std::int64_t{un.limb[i + j]} - borrow -
                static_cast<std::int64_t>(product & 0xFFFFFFFFu);
            un.limb[i + j] = static_cast<std::uint32_t>(t);
            borrow = static_cast<std::int64_t>(product >> 32) - (t >> 32);
        }
        t = std::int64_t{un.limb[j + n]} - borrow;
        un.limb[j + n] = static_cast<std::uint32_t>(t);
        u.limb[j] = static_cast<std::uint32_t>(qhat);
        if (t < 0) { // qhat was one too large: add the divisor back
            --u.limb[j];
            std::uint64_t carry = 0;
            for (int i = 0; i < n; ++i) {
                const std::uint64_t sum = std::uint64_t{un.limb[i + j]} + vn.limb[i] + carry;
                un.limb[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            un.limb[j + n] += static_cast<std::uint32_t>(carry);
        }
    }
    u.trim();
    bool remainder = false;
    for (int i = 0; i < n; ++i)
        remainder = remainder || un.limb[i] != 0;
    return remainder;
}

int floorDivide(int numerator, int denominator)
{
    const int quotient = numerator / denominator;
    return quotient * denominator > numerator ? quotient - 1 : quotient;
}

// The fixed-point text of a value > 0 of significand * 2^(exponent - 32 * pieces), where the
// significand's `pieces` 32-bit pieces (least significant first) have the top bit set: the
// value lies in [2^(exponent - 1), 2^exponent). See fixedPointText.
std::string fixedText(const std::uint32_t *piece, int pieces, int exponent, int precision,
                      int digits)
{
    const int binaryExponent = exponent - 32 * pieces;

    // A lower bound of the decimal exponent floor(log10(value)), at most three too low:
    // 1233 / 4096 is just below log10(2).
    const int decimalExponentBound = floorDivide((exponent - 1) * 1233, 4096) - 1;

    // The value's digits down to one place below where the rounding can fall, cut off there
    // (`sticky` tells whether anything non-zero was cut): value / 10^lowest = mantissa *
    // 2^(binaryExponent - lowest) * 5^(-lowest).
    const int lowest = std::max(-digits, decimalExponentBound - precision + 1) - 1;
    Number number;
    number.grow(pieces);
    std::copy(piece, piece + pieces, number.limb);
    number.trim();
    bool sticky = false;
    if (lowest < 0)
        multiplyByPowerOfFive(number, -lowest);
    if (binaryExponent - lowest >= 0)
        shiftLeft(number, binaryExponent - lowest);
    else
        sticky = shiftRight(number, lowest - binaryExponent);
    if (lowest > 0) {
        Number divisor;
        setPowerOfFive(divisor, lowest);
        sticky = divide(number, divisor) || sticky;
    }
    // Its decimal digits, right-aligned in a buffer with room in front for padding and a carry:
    // the number is below 10^(precision + 5), so at most 41 digits, in 5 limbs.
    if (number.size > 5)
        throw Exception("FloatToStrF: number too large to convert"); // cannot happen
    char buffer[64];
    char *const end = buffer + sizeof buffer;
    char *first = end;
    while (!number.isZero()) {
        std::uint32_t chunk = divideSmall(number, 1000000000);
        for (int i = 0; i < 9 && (chunk != 0 || !number.isZero()); ++i) {
            *--first = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }

    // Round once at the coarser of the `precision`-th significant digit and the `digits`-th
    // decimal, to nearest, an exact half to the even digit.
    int place = -digits;
    if (first != end) {
        const int decimalExponent = lowest + static_cast<int>(end - first) - 1;
        place = std::max(place, decimalExponent - precision + 1);
    }
    const int dropped = place - lowest; // 1 to 4
    while (end - first < dropped + 1)
        *--first = '0';
    char *const cut = end - dropped;
    bool beyondHalf = sticky;
    for (const char *p = cut + 1; p < end; ++p)
        beyondHalf = beyondHalf || *p != '0';
    const bool odd = (cut[-1] - '0') % 2 == 1;
    if (*cut > '5' || (*cut == '5' && (beyondHalf || odd))) {
        char *p = cut;
        while (p > first && p[-1] == '9')
            *--p = '0';
        if (p == first)
            *--first = '1';
        else
            ++p[-1];
    }
    while (first + 1 < cut && *first == '0')
        ++first;

    // The digits kept, [first, cut), times 10^place, written with exactly `digits` decimals.
    const auto kept = static_cast<std::size_t>(cut - first);
    const auto decimals = static_cast<std::size_t>(digits);
    std::string text;
    if (place >= 0) {
        const bool zero = kept == 1 && *first == '0';
        text.reserve(kept + static_cast<std::size_t>(place) + 1 + decimals);
        text.append(first, cut);
        if (!zero)
            text.append(static_cast<std::size_t>(place), '0');
        if (decimals > 0) {
            text += '.';
            text.append(decimals, '0');
        }
        return text;
    }
    const auto shown = static_cast<std::size_t>(-place); // decimals that carry digits
    text.reserve(kept + 2 + decimals);
    if (kept > shown) {
        text.append(first, cut - shown);
        text += '.';
        text.append(cut - shown, cut);
    } else {
        text += "0.";
        text.append(shown - kept, '0');
        text.append(first, cut);
    }
    text.append(decimals - shown, '0');
    return text;
}

// What the engine needs to know of a floating type: its significand's width and how to split
// a value into a fraction in [0.5, 1) and a power of two.
template <class Float>
struct Binary {
    static constexpr int digits = std::numeric_limits<Float>::digits;
    static constexpr int maxExponent = std::numeric_limits<Float>::max_exponent;
    static constexpr int minExponent = std::numeric_limits<Float>::min_exponent;
    static Float fraction(Float value, int *exponent) { return std::frexp(value, exponent); }
};

#ifdef FIXED_POINT_TEXT_HAS_FLOAT128
// The standard library knows no limits of __float128: binary128's, from IEEE 754.
template <>
struct Binary<__float128> {
    static constexpr int digits = 113;
    static constexpr int maxExponent = 16384;
    static constexpr int minExponent = -16381;
    static __float128 fraction(__float128 value, int *exponent)
    {
        return frexpf128(value, exponent);
    }
};
#endif

} // namespace

template <class Float>
std::string fixedPointText(Float value, int precision, int digits)
{
    using B = Binary<Float>;
    static_assert(B::digits <= widestDigits && B::maxExponent <= widestMaxExponent &&
                  B::minExponent >= widestMinExponent);
    constexpr int pieces = (B::digits + 31) / 32;

    // The significand 32 bits at a time, from the top: scaling by 2^32 and taking away the
    // whole part are exact in binary floating point, whatever the width.
    int exponent = 0;
    Float fraction = B::fraction(value, &exponent); // in [0.5, 1)
    std::uint32_t piece[pieces];
    for (int i = pieces - 1; i >= 0; --i) {
        fraction *= static_cast<Float>(4294967296.0);
        piece[i] = static_cast<std::uint32_t>(fraction);
        fraction -= static_cast<Float>(piece[i]);
    }
    return fixedText(piece, pieces, exponent, precision, digits);
}

template std::string fixedPointText(float, int, int);
template std::string fixedPointText(double, int, int);
template std::string fixedPointText(long double, int, int);
#ifdef FIXED_POINT_TEXT_HAS_FLOAT128
template std::string fixedPointText(__float128, int, int);
#endif

#include "Conversions.h"

#include "Exception.h"
#include "VisibleText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The text as it goes into an error message: long texts are cut so that the message box stays
// readable, on a UTF-8 character boundary so that the cut never leaves half a character, and
// control characters are written out, so that a terminal or a box shows them and obeys none.
std::string quotedForMessage(std::string_view text)
{
    constexpr std::size_t maxBytes = 40;
    if (text.size() <= maxBytes)
        return "'" + VisibleText(text) + "'";
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return "'" + VisibleText(text.substr(0, cut)) + "...'";
}

// Unsigned integers of any size, 32-bit limbs, least significant first: just what the exact
// fixed-point conversion below needs. 32-bit limbs keep the 64-bit intermediates portable to
// 32-bit targets.
using Limbs = std::vector<std::uint32_t>;

void trim(Limbs &x)
{
    while (!x.empty() && x.back() == 0)
        x.pop_back();
}

void multiplySmall(Limbs &x, std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (std::uint32_t &limb : x) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0)
        x.push_back(static_cast<std::uint32_t>(carry));
}

// Divides x in place; returns the remainder.
std::uint32_t divideSmall(Limbs &x, std::uint32_t divisor)
{
    std::uint64_t remainder = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        const std::uint64_t current = (remainder << 32) | x[i];
        x[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    trim(x);
    return static_cast<std::uint32_t>(remainder);
}

constexpr std::uint32_t fivePow13 = 1220703125; // the largest power of five in 32 bits

void multiplyByPowerOfFive(Limbs &x, int exponent)
{
    for (; exponent >= 13; exponent -= 13)
        multiplySmall(x, fivePow13);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent)
        rest *= 5;
    multiplySmall(x, rest);
}

// 5^exponent for the exponents that huge values need (up to some 4950); built from a table of
// 5^(64 j), made once, so that a huge value costs a few passes over its limbs, not hundreds.
Limbs powerOfFive(int exponent)
{
    constexpr int step = 64;
    constexpr int largest = std::numeric_limits<long double>::max_exponent10 + 64;
    static const std::vector<Limbs> table = [] {
        std::vector<Limbs> powers{Limbs{1}};
        for (int e = step; e <= largest; e += step) {
            Limbs next = powers.back();
            multiplyByPowerOfFive(next, step);
            powers.push_back(std::move(next));
        }
        return powers;
    }();
    const auto index = static_cast<std::size_t>(std::min(exponent / step, int(table.size()) - 1));
    Limbs power = table[index];
    multiplyByPowerOfFive(power, exponent - static_cast<int>(index) * step);
    return power;
}

void shiftLeft(Limbs &x, int bits)
{
    const auto words = static_cast<std::size_t>(bits / 32);
    const int rest = bits % 32;
    if (rest != 0) {
        std::uint32_t carry = 0;
        for (std::uint32_t &limb : x) {
            const std::uint32_t next = limb >> (32 - rest);
            limb = (limb << rest) | carry;
            carry = next;
        }
        if (carry != 0)
            x.push_back(carry);
    }
    x.insert(x.begin(), words, 0);
}

// Returns whether a 1 bit was shifted out.
bool shiftRight(Limbs &x, int bits)
{
    const auto words = static_cast<std::size_t>(bits / 32);
    const int rest = bits % 32;
    if (words >= x.size()) {
        const bool lost = std::any_of(x.begin(), x.end(), [](std::uint32_t l) { return l != 0; });
        x.clear();
        return lost;
    }
    bool lost = std::any_of(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(words),
                            [](std::uint32_t l) { return l != 0; });
    x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(words));
    if (rest != 0) {
        lost = lost || (x.front() & ((std::uint32_t{1} << rest) - 1)) != 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const std::uint32_t high = i + 1 < x.size() ? x[i + 1] << (32 - rest) : 0;
            x[i] = (x[i] >> rest) | high;
        }
    }
    trim(x);
    return lost;
}

// Divides u in place by v (trimmed, not zero), long division after Knuth (TAOCP 4.3.1, algorithm
// D); returns whether the remainder is not zero.
bool divide(Limbs &u, const Limbs &v)
{
    trim(u);
    const std::size_t n = v.size();
    if (u.size() < n) {
        const bool remainder = !u.empty();
        u.clear();
        return remainder;
    }
    if (n == 1)
        return divideSmall(u, v[0]) != 0;

    // Normalise so that the divisor's top limb has its top bit set.
    const std::size_t m = u.size();
    const int s = std::countl_zero(v[n - 1]);
    const auto high = [s](std::uint32_t limb) {
        return static_cast<std::uint32_t>(std::uint64_t{limb} >> (32 - s));
    };
    Limbs vn(n), un(m + 1);
    for (std::size_t i = n - 1; i > 0; --i)
        vn[i] = (v[i] << s) | high(v[i - 1]);
    vn[0] = v[0] << s;
    un[m] = high(u[m - 1]);
    for (std::size_t i = m - 1; i > 0; --i)
        un[i] = (u[i] << s) | high(u[i - 1]);
    un[0] = u[0] << s;

    constexpr std::uint64_t base = std::uint64_t{1} << 32;
    Limbs quotient(m - n + 1);
    for (std::size_t j = m - n + 1; j-- > 0;) {
        const std::uint64_t top = (std::uint64_t{un[j + n]} << 32) | un[j + n - 1];
        std::uint64_t qhat = top / vn[n - 1];
        std::uint64_t rhat = top % vn[n - 1];
        while (qhat >= base || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
            --qhat;
            rhat += vn[n - 1];
            if (rhat >= base)
                break;
        }
        std::int64_t borrow = 0;
        std::int64_t t = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t product = qhat * vn[i];
            t = std::int64_t{un[i + j]} - borrow - static_cast<std::int64_t>(product & 0xFFFFFFFFu);
            un[i + j] = static_cast<std::uint32_t>(t);
            borrow = static_cast<std::int64_t>(product >> 32) - (t >> 32);
        }
        t = std::int64_t{un[j + n]} - borrow;
        un[j + n] = static_cast<std::uint32_t>(t);
        quotient[j] = static_cast<std::uint32_t>(qhat);
        if (t < 0) { // qhat was one too large: add the divisor back
            --quotient[j];
            std::uint64_t carry = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t sum = std::uint64_t{un[i + j]} + vn[i] + carry;
                un[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            un[j + n] += static_cast<std::uint32_t>(carry);
        }
    }
    const bool remainder = std::any_of(un.begin(), un.begin() + static_cast<std::ptrdiff_t>(n),
                                       [](std::uint32_t l) { return l != 0; });
    u = std::move(quotient);
    trim(u);
    return remainder;
}

std::string decimalDigits(Limbs x)
{
    std::string text;
    while (!x.empty()) {
        std::uint32_t chunk = divideSmall(x, 1000000000);
        for (int i = 0; i < 9 && (chunk != 0 || !x.empty()); ++i) {
            text += static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }
    std::reverse(text.begin(), text.end());
    return text.empty() ? "0" : text;
}

int floorDivide(int numerator, int denominator)
{
    const int quotient = numerator / denominator;
    return quotient * denominator > numerator ? quotient - 1 : quotient;
}

// The fixed-point text of a finite value > 0, without sign; see FloatToStrF.
std::string fixedText(long double value, int precision, int digits)
{
    // value = mantissa * 2^binaryExponent exactly, with a 64-bit integer mantissa.
    static_assert(std::numeric_limits<long double>::digits <= 64);
    int exponent = 0;
    const long double fraction = std::frexp(value, &exponent); // in [0.5, 1)
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    const int binaryExponent = exponent - 64;

    // A lower bound of the decimal exponent floor(log10(value)), at most three too low:
    // 1233 / 4096 is just below log10(2).
    const int decimalExponentBound = floorDivide((exponent - 1) * 1233, 4096) - 1;

    // The value's digits down to one place below where the rounding can fall, cut off there
    // (`sticky` tells whether anything non-zero was cut): value / 10^lowest = mantissa *
    // 2^(binaryExponent - lowest) * 5^(-lowest).
    const int lowest = std::max(-digits, decimalExponentBound - precision + 1) - 1;
    Limbs number{static_cast<std::uint32_t>(mantissa), static_cast<std::uint32_t>(mantissa >> 32)};
    trim(number);
    bool sticky = false;
    if (lowest < 0)
        multiplyByPowerOfFive(number, -lowest);
    if (binaryExponent - lowest >= 0)
        shiftLeft(number, binaryExponent - lowest);
    else
        sticky = shiftRight(number, lowest - binaryExponent);
    if (lowest > 0)
        sticky = divide(number, powerOfFive(lowest)) || sticky;
    std::string text = decimalDigits(number);

    // Round once at the coarser of the `precision`-th significant digit and the `digits`-th
    // decimal, to nearest, an exact half to the even digit.
    int place = -digits;
    if (text != "0") {
        const int decimalExponent = lowest + static_cast<int>(text.size()) - 1;
        place = std::max(place, decimalExponent - precision + 1);
    }
    const auto dropped = static_cast<std::size_t>(place - lowest);
    if (text.size() <= dropped)
        text.insert(0, dropped + 1 - text.size(), '0');
    const std::size_t kept = text.size() - dropped;
    const char first = text[kept];
    const bool beyondHalf = sticky ||
        std::any_of(text.begin() + static_cast<std::ptrdiff_t>(kept) + 1, text.end(),
                    [](char c) { return c != '0'; });
    const bool odd = (text[kept - 1] - '0') % 2 == 1;
    text.resize(kept);
    if (first > '5' || (first == '5' && (beyondHalf || odd))) {
        std::size_t i = text.size();
        while (i > 0 && text[i - 1] == '9')
            text[--i] = '0';
        if (i == 0)
            text.insert(0, 1, '1');
        else
            ++text[i - 1];
    }

    // text * 10^place, written with exactly `digits` decimals.
    if (place >= 0) {
        if (text.find_first_not_of('0') == std::string::npos)
            text = "0";
        else
            text.append(static_cast<std::size_t>(place), '0');
        if (digits > 0)
            text += '.' + std::string(static_cast<std::size_t>(digits), '0');
        return text;
    }
    const auto decimals = static_cast<std::size_t>(-place);
    if (text.size() <= decimals)
        text.insert(0, decimals + 1 - text.size(), '0');
    std::size_t start = 0;
    while (start + decimals + 1 < text.size() && text[start] == '0')
        ++start;
    return text.substr(start, text.size() - decimals - start) + '.' +
        text.substr(text.size() - decimals) +
        std::string(static_cast<std::size_t>(digits) - decimals, '0');
}

} // namespace

std::int32_t StrToInt(std::string_view text)
{
    std::string_view digits = text;
    while (!digits.empty() && isBlank(digits.front()))
        digits.remove_prefix(1);
    while (!digits.empty() && isBlank(digits.back()))
        digits.remove_suffix(1);

    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }

    // Accumulate as a negative number so that -2147483648 fits without a special case.
    std::int64_t value = 0;
    bool valid = !digits.empty();
    for (char c : digits) {
        if (c < '0' || c > '9') {
            valid = false;
            break;
        }
        value = value * 10 - (c - '0');
        if (value < std::numeric_limits<std::int32_t>::min()) {
            valid = false;
            break;
        }
    }
    if (valid && !negative && value == std::numeric_limits<std::int32_t>::min())
        valid = false;
    if (!valid)
        throw Exception(quotedForMessage(text) + " is not a valid integer value");
    return static_cast<std::int32_t>(negative ? value : -value);
}

std::string IntToStr(std::int32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits)
{
    if (format != ffFixed)
        throw Exception("FloatToStrF: unsupported number format");
    if (precision < 1 || precision > floatToStrFMaxPrecision)
        throw Exception("FloatToStrF: precision " + IntToStr(precision) + " is outside 1 to " +
                        IntToStr(floatToStrFMaxPrecision));
    if (digits < 0 || digits > floatToStrFMaxDigits)
        throw Exception("FloatToStrF: " + IntToStr(digits) + " digits is outside 0 to " +
                        IntToStr(floatToStrFMaxDigits));
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";

    std::string text;
    if (value == 0)
        text = digits > 0 ? "0." + std::string(static_cast<std::size_t>(digits), '0') : "0";
    else
        text = fixedText(std::fabs(value), precision, digits);
    // A text that shows zero is zero: no minus sign for -0 or for a value that rounds to zero.
    if (std::signbit(value) && text.find_first_of("123456789") != std::string::npos)
        text.insert(0, 1, '-');
    return text;
}

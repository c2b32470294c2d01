/*
 * Checks the conversions between numbers and text: parsing 32-bit integers, writing integers plain
 * or with commas, and writing long doubles with a fixed number of decimals. Most checks are tables
 * of rows run through parameterized tests, where a row's name becomes the test's name. The sweeps
 * at the end feed seeded random values to FloatToStrF and compare its text with that of
 * printfFixed, a second way to the same result built on the C library's printf. Both ways must
 * agree on three rules: precision caps the significant digits, exact halves go to the even digit,
 * and a text showing zero has no sign.
 */
#include "Conversions.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// GoogleTest takes the name into the test's own name, so it must be unique within its table and
// hold only letters, digits and underscores.
struct IntCase {
    const char *name;
    const char *text;
    std::int32_t value;
};

class StrToIntAccepts : public testing::TestWithParam<IntCase> {};

// An exception out of StrToInt fails the row as well, so each row also states that its text is
// accepted.
TEST_P(StrToIntAccepts, Value) { EXPECT_EQ(StrToInt(GetParam().text), GetParam().value); }

// The smallest value is written as -2147483647 - 1 because 2147483648 does not fit an int before
// the minus is applied. The row with many leading zeros has 22 digits and still fits, so the
// number of digits alone must not decide what overflows.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntAccepts,
    testing::Values(IntCase{"plain", "1000", 1000}, IntCase{"zero", "0", 0},
                    IntCase{"plus_sign", "+42", 42}, IntCase{"minus_sign", "-5", -5},
                    IntCase{"leading_zeros", "007", 7}, IntCase{"blanks_around", "  \t12 \t", 12},
                    IntCase{"largest", "2147483647", 2147483647},
                    IntCase{"smallest", "-2147483648", -2147483647 - 1},
                    IntCase{"many_leading_zeros", "0000000000002147483647", 2147483647}),
    [](const auto &info) { return std::string(info.param.name); });

struct BadText {
    const char *name;
    // Leave it null when the message repeats the text byte for byte. Control characters need it,
    // since the message shows them as \x and two upper-case hexadecimal digits.
    const char *text;
    // How the message shows the text, where that differs from the text itself.
    const char *shown = nullptr;
};

class StrToIntRejects : public testing::TestWithParam<BadText> {};

TEST_P(StrToIntRejects, WithMessageQuotingTheText)
{
    const std::string text = GetParam().text;
    try {
        StrToInt(text);
        // FAIL records the failure and returns from the test, so the handler below sees only what
        // StrToInt throws.
        FAIL() << "accepted '" << text << "'";
    } catch (const Exception &e) {
        const std::string shown = GetParam().shown != nullptr ? GetParam().shown : text;
        EXPECT_EQ(e.Message(), "'" + shown + "' is not a valid integer value");
    }
}

// The two range rows lie one step beyond the largest and smallest values that the accepting table
// holds. A newline after the digits is refused although blanks and tabs there are accepted. Markup
// and non-ASCII text come back in the message unchanged; only the rows with control characters
// give a separate shown form.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntRejects,
    testing::Values(BadText{"empty", ""}, BadText{"blanks_only", "   "}, BadText{"letters", "abc"},
                    BadText{"trailing_letter", "12a"}, BadText{"exponent", "1e3"},
                    BadText{"hexadecimal", "0x10"}, BadText{"grouping", "1,000"},
                    BadText{"decimal_point", "1.0"}, BadText{"inner_blank", "1 000"},
                    BadText{"sign_only", "-"}, BadText{"blank_after_sign", "- 5"},
                    BadText{"two_signs", "+-5"}, BadText{"just_too_large", "2147483648"},
                    BadText{"just_too_small", "-2147483649"},
                    BadText{"far_too_large", "99999999999999999999"},
                    BadText{"full_width_digits", "\xEF\xBC\x91\xEF\xBC\x92"},
                    BadText{"newline_after", "12\n", "12\\x0A"},
                    BadText{"terminal_title_sequence", "\x1b]0;x\a", "\\x1B]0;x\\x07"},
                    BadText{"markup", "<b>x</b>"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StrToInt, LongTextIsCutInTheMessageOnACharacterBoundary)
{
    // 20 two-byte characters and more: the cut must not split one of them.
    std::string text = "x";
    // The single byte in front puts the limit in the middle of a character: 1 + 19 * 2 = 39 bytes
    // fit, and the twentieth character would take bytes 40 and 41. The whole text has 61 bytes,
    // well past the cut.
    for (int i = 0; i < 30; ++i)
        text += "\xC3\xA9"; // é
    try {
        StrToInt(text);
        FAIL() << "accepted a long text";
    } catch (const Exception &e) {
        const std::string expectedStart = "'x\xC3\xA9\xC3\xA9";
        // rfind with position 0 can match only at the very start, so this is a starts-with check.
        EXPECT_EQ(e.Message().rfind(expectedStart, 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("...' is not a valid integer value"), std::string::npos);
        // 'x' plus 19 whole characters fit into the 40 bytes kept.
        EXPECT_EQ(e.Message(), "'x" + text.substr(1, 38) + "...' is not a valid integer value");
    }
}

TEST(IntToStr, DecimalDigits)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(788), "788");
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(2147483647), "2147483647");
    // The smallest value has no positive counterpart in 32 bits, so a conversion that simply
    // negates its input first would fail here.
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
}

TEST(IntToStrGrouped, CommasBetweenGroupsOfThree)
{
    EXPECT_EQ(IntToStrGrouped(0), "0");
    EXPECT_EQ(IntToStrGrouped(999), "999");
    EXPECT_EQ(IntToStrGrouped(1000), "1,000");
    EXPECT_EQ(IntToStrGrouped(99999), "99,999");
    EXPECT_EQ(IntToStrGrouped(100000), "100,000");
    EXPECT_EQ(IntToStrGrouped(1572864), "1,572,864");
    EXPECT_EQ(IntToStrGrouped(2000000000), "2,000,000,000");
    EXPECT_EQ(IntToStrGrouped(-1234), "-1,234");
    // The sign must not count as a digit of the group: this text has four characters but only
    // three digits, so it gets no comma.
    EXPECT_EQ(IntToStrGrouped(-100), "-100");
    // The 64-bit minimum cannot be negated within its own type either, and at 19 digits it needs
    // the most commas, six.
    EXPECT_EQ(IntToStrGrouped(std::numeric_limits<std::int64_t>::min()),
              "-9,223,372,036,854,775,808");
}

struct FixedCase {
    const char *name;
    long double value;
    const char *text;
};

class FloatToStrFFixed : public testing::TestWithParam<FixedCase> {};

TEST_P(FloatToStrFFixed, FiveDecimals)
{
    // Ten significant digits and five decimals are also what the locale test and the sweep up to a
    // hundred use.
    EXPECT_EQ(FloatToStrF(GetParam().value, ffFixed, 10, 5), GetParam().text);
}

// In 3.265625 the digits after the fifth decimal are exactly half a step, so the even 2 stays and
// the text is 3.26562; in 0.046875 the odd 7 moves up to 8. In 1234567.891234 seven of the ten
// digits go to the integer part, so three decimals are kept and two zeros fill the rest.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatToStrFFixed,
    testing::Values(FixedCase{"zero", 0.0L, "0.00000"}, FixedCase{"four", 4.0L, "4.00000"},
                    FixedCase{"exact_binary", 3.15625L, "3.15625"},
                    FixedCase{"single_area", static_cast<long double>(3.152f), "3.15200"},
                    FixedCase{"single_error", static_cast<long double>(0.331269502639770507812f),
                              "0.33127"},
                    FixedCase{"below_one", 0.5L, "0.50000"},
                    FixedCase{"rounds_up_into_integer", 9.999996L, "10.00000"},
                    // An exact half goes to the even digit.
                    FixedCase{"half_to_even_down", 3.265625L, "3.26562"},
                    FixedCase{"half_to_even_small", 0.015625L, "0.01562"},
                    FixedCase{"half_to_even_up", 0.046875L, "0.04688"},
                    FixedCase{"hundred", 100.0L, "100.00000"},
                    FixedCase{"negative", -1.5L, "-1.50000"},
                    // Ten significant digits at most: a long integer part leaves fewer decimals.
                    FixedCase{"precision_limits_decimals", 1234567.891234L, "1234567.89100"}),
    [](const auto &info) { return std::string(info.param.name); });

struct ArgumentsCase {
    const char *name;
    long double value;
    int precision;
    int digits;
    const char *text;
};

class FloatToStrFArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(FloatToStrFArguments, Text)
{
    const ArgumentsCase &c = GetParam();
    EXPECT_EQ(FloatToStrF(c.value, ffFixed, c.precision, c.digits), c.text);
}

// Negating this changes only the sign bit, which the expected text for a NaN does not show.
constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
constexpr long double inf = std::numeric_limits<long double>::infinity();

// With precision 2, 125 is a half between 120 and 130 and goes to 120, while 135 goes to 140. The
// row just above a half adds 2^-66, the last significand bit of 0.125, so losing that one bit
// would turn 0.13 into 0.12. 99999.5 with precision 5 carries to 100000, which has one digit more
// than the precision, yet both decimals are still written.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatToStrFArguments,
    testing::Values(
        ArgumentsCase{"nan", nan, 10, 5, "NAN"}, ArgumentsCase{"negative_nan", -nan, 10, 5, "NAN"},
        ArgumentsCase{"infinity", inf, 10, 5, "INF"},
        ArgumentsCase{"negative_infinity", -inf, 10, 5, "-INF"},
        // A text that shows zero carries no sign.
        ArgumentsCase{"negative_zero", -0.0L, 10, 5, "0.00000"},
        ArgumentsCase{"negative_rounds_to_zero", -0.000004L, 10, 5, "0.00000"},
        ArgumentsCase{"negative_rounds_away_from_zero", -0.000006L, 10, 5, "-0.00001"},
        ArgumentsCase{"smallest_subnormal", LDBL_TRUE_MIN, 21, 100,
                      "0.0000000000000000000000000000000000000000000000000000000000000000000000000"
                      "000000000000000000000000000"},
        ArgumentsCase{"negative_smallest_subnormal", -LDBL_TRUE_MIN, 21, 5, "0.00000"},
        ArgumentsCase{"smallest_normal", LDBL_MIN, 1, 0, "0"},
        ArgumentsCase{"no_decimals_no_point", 3.75L, 10, 0, "4"},
        // Exact halves go to the even digit, at a decimal and in the integer part alike.
        ArgumentsCase{"half_down_to_even", 2.5L, 10, 0, "2"},
        ArgumentsCase{"half_up_to_even", 3.5L, 10, 0, "4"},
        ArgumentsCase{"negative_half", -2.5L, 10, 0, "-2"},
        ArgumentsCase{"half_below_one", 0.5L, 10, 0, "0"},
        ArgumentsCase{"half_at_two_decimals", 0.125L, 10, 2, "0.12"},
        ArgumentsCase{"half_at_significant_digit", 1234.5L, 4, 2, "1234.00"},
        ArgumentsCase{"half_in_integer_part_down", 125.0L, 2, 1, "120.0"},
        ArgumentsCase{"half_in_integer_part_up", 135.0L, 2, 1, "140.0"},
        ArgumentsCase{"just_above_half", 0.125L + 0x1p-66L, 10, 2, "0.13"},
        // Rounding up adds a digit before the point.
        ArgumentsCase{"nines_to_power_of_ten", 99999.5L, 5, 2, "100000.00"},
        ArgumentsCase{"nines_below_one", 0.0999999L, 21, 3, "0.100"},
        ArgumentsCase{"nines_in_integer_part", 999999999999999999936.0L, 18, 1,
                      "1000000000000000000000.0"},
        // `precision` significant digits at most; the places beyond are zeros.
        ArgumentsCase{"one_significant_digit", 0.375L, 1, 5, "0.40000"},
        ArgumentsCase{"precision_cuts_decimals", 1.0L / 3, 5, 8, "0.33333000"},
        ArgumentsCase{"most_significant_digits", 1.0L / 3, 21, 25, "0.3333333333333333333420000"},
        ArgumentsCase{"power_of_two_64", 18446744073709551616.0L, 19, 2, "18446744073709551620.00"},
        ArgumentsCase{"most_digits", 3.14159L, 21, 100,
                      "3.14158999999999999993000000000000000000000000000000000000000000000000000000"
                      "00000000000000000000000000"},
        ArgumentsCase{"digits_beyond_precision", 3.14159L, 10, 12, "3.141590000000"},
        ArgumentsCase{"integer_part_beyond_precision", 1e30L, 10, 5,
                      "1000000000000000000000000000000.00000"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FloatToStrF, LargeValuesKeepPrecisionDigitsAndTheirSign)
{
    const std::string zeros300(300, '0');
    // 1e300 has no exact binary form; rounding to ten significant digits is what leaves a clean 1
    // followed by zeros.
    EXPECT_EQ(FloatToStrF(-1e300L, ffFixed, 10, 5), "-1" + zeros300 + ".00000");
    // The largest long double has 4933 digits before the point: 21 are kept and 4912 become zeros.
    // With precision 1, as below, one is kept and 4932 become zeros.
    EXPECT_EQ(FloatToStrF(LDBL_MAX, ffFixed, 21, 5),
              "118973149535723176502" + std::string(4912, '0') + ".00000");
    EXPECT_EQ(FloatToStrF(-LDBL_MAX, ffFixed, 1, 0), "-1" + std::string(4932, '0'));
}

struct RefusedCase {
    const char *name;
    int precision;
    int digits;
};

class FloatToStrFRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(FloatToStrFRefuses, PrecisionOrDigitsOutOfRange)
{
    const RefusedCase &c = GetParam();
    // The arguments must be refused for NaN and infinity too, although the text of those values
    // shows neither digits nor decimals. A shortcut for special values placed ahead of the range
    // check would break this.
    for (long double value : {3.14159L, 0.0L, nan, -inf})
        EXPECT_THROW(FloatToStrF(value, ffFixed, c.precision, c.digits), Exception)
            << "value " << static_cast<double>(value);
}

// 22 and 101 are one step past the largest precision and digits that the next test shows to be
// accepted.
INSTANTIATE_TEST_SUITE_P(Arguments, FloatToStrFRefuses,
                         testing::Values(RefusedCase{"precision_zero", 0, 5},
                                         RefusedCase{"precision_negative", -1, 5},
                                         RefusedCase{"precision_just_too_large", 22, 5},
                                         RefusedCase{"digits_negative", 10, -1},
                                         RefusedCase{"digits_just_too_many", 10, 101},
                                         RefusedCase{"both_far_out", 1000, 200}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FloatToStrF, AcceptsTheLimitsAndRefusesOtherFormats)
{
    EXPECT_EQ(floatToStrFMaxPrecision, 21);
    EXPECT_EQ(FloatToStrF(2.0L, ffFixed, 1, 0), "2");
    EXPECT_EQ(FloatToStrF(2.0L, ffFixed, 21, 100), "2." + std::string(100, '0'));
    EXPECT_THROW(FloatToStrF(2.0L, static_cast<TFloatFormat>(0), 10, 5), Exception);
    try {
        // Both arguments are out of range here and the message names the precision, so the
        // precision has to be reported first.
        FloatToStrF(3.14159L, ffFixed, 1000, 200);
        FAIL() << "accepted precision 1000";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "FloatToStrF: precision 1000 is outside 1 to 21");
    }
}

// The expected text from glibc's printf, which converts a long double exactly and rounds an
// exact half to even (in the default rounding mode): %Lf where the rounding falls at or after
// the point, %Le with precision - 1 decimals where it falls in the integer part.
std::string printfFixed(long double value, int precision, int digits)
{
    // Shared by all calls, so each result is copied into a string before the next snprintf
    // overwrites it.
    static std::vector<char> buffer(8192);
    // Rounding half to even is the same on both sides of zero, so the work is done without the
    // sign, which is put back at the end.
    const long double magnitude = std::fabs(value);
    // Gives the rounded digits without their point, and the exponent. For 125 and one decimal,
    // printf writes 1.2e+02, which becomes "12" and 2.
    const auto scientific = [&](int decimals) {
        std::snprintf(buffer.data(), buffer.size(), "%.*Le", decimals, magnitude);
        const std::string text = buffer.data();
        const std::size_t e = text.find('e');
        std::string significant = text.substr(0, e);
        significant.erase(std::remove(significant.begin(), significant.end(), '.'),
                          significant.end());
        return std::pair{significant, std::atoi(text.c_str() + e + 1)};
    };
    // The value's decimal exponent: that of its text rounded to `precision` digits, unless the
    // rounding may have carried into the next power of ten ("1000"); then that of 30 digits,
    // which never carry: a long double other than a power of ten lies further than 1e-20
    // (relative) from it.
    auto [significant, exponent] = scientific(precision - 1);
    int decimalExponent = exponent;
    // Take 9.96 with precision 2: it prints as 1.0e+01, which suggests exponent 1, but the value's
    // own exponent is 0, as 30 digits show. Zero starts with the digit 0, so it skips this and
    // keeps exponent 0.
    if (significant.find_first_not_of('0', 1) == std::string::npos && significant[0] == '1')
        decimalExponent = scientific(29).second;

    // The power of ten of the last digit kept, the coarser of the two limits. For 1234567.891234
    // with precision 10 and 5 digits it is max(-5, 6 - 10 + 1) = -3, so three decimals are kept.
    const int place = std::max(-digits, decimalExponent - precision + 1);
    std::string text;
    if (place <= 0) {
        std::snprintf(buffer.data(), buffer.size(), "%.*Lf", -place, magnitude);
        text = buffer.data();
        // Fills the decimals that the precision cut off, 5 - 3 = 2 zeros in that example. At place
        // 0 printf wrote no point, so it is added first.
        if (digits > -place)
            text += std::string(place == 0 ? "." : "") +
                std::string(static_cast<std::size_t>(digits + place), '0');
    } else {
        // For 135 with precision 2 the digits are "14" and the exponent 2, so one zero makes
        // "140". The exponent must be the rounded one: 99.6 with precision 1 gives "1" and
        // exponent 2, hence "100". A positive place means the exponent is at least the precision,
        // so the count of zeros cannot go below zero.
        text = significant;
        text.append(static_cast<std::size_t>(exponent + 1) - text.size(), '0');
        if (digits > 0)
            text += '.' + std::string(static_cast<std::size_t>(digits), '0');
    }
    // signbit is also true for negative zero, so the search for a nonzero digit is what keeps the
    // sign off 0.00000.
    if (std::signbit(value) && text.find_first_of("123456789") != std::string::npos)
        text.insert(0, 1, '-');
    return text;
}

// A long double from its fields: the biased binary exponent 0 (subnormal) to 32766 and the 64
// significand bits, whose top bit is the integer bit (set exactly for normal numbers).
long double fromFields(bool negative, int biasedExponent, std::uint64_t significand)
{
    static_assert(std::numeric_limits<long double>::digits == 64);
    constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;
    // Random bits may have the top bit either way. It is forced to fit the exponent, because a
    // mismatch would not be a valid number in this format.
    significand = biasedExponent == 0 ? significand & ~integerBit : significand | integerBit;
    // Subnormals use the same scale as biased exponent 1. The 63 is there because the significand
    // is taken as a whole number: biased 16383 with only the top bit set gives 2^63 * 2^-63 = 1.
    // The lowest exponent is -16445, that of the smallest subnormal, so ldexp never has to round.
    const int exponent = std::max(biasedExponent, 1) - 16383 - 63;
    const long double magnitude = std::ldexp(static_cast<long double>(significand), exponent);
    return negative ? -magnitude : magnitude;
}

class FloatToStrFSweep : public testing::Test {
protected:
    // Counts each mismatch; reports the first few.
    void check(long double value, int precision, int digits)
    {
        const std::string expected = printfFixed(value, precision, digits);
        const std::string text = FloatToStrF(value, ffFixed, precision, digits);
        if (text == expected)
            return;
        // A broken rule can fail thousands of values, so only five are printed, while the full
        // count still fails the test at its end.
        if (++mismatches <= 5) {
            char shown[64];
            // The hexadecimal form shows the exact value, so a failing case can be typed back in
            // without loss.
            std::snprintf(shown, sizeof shown, "%La", value);
            ADD_FAILURE() << shown << " precision " << precision << " digits " << digits
                          << ":\n  got      " << text << "\n  expected " << expected;
        }
    }

    // Each test gets a fresh fixture, so the fixed seed starts the same sequence whichever tests
    // run and in whatever order.
    std::mt19937_64 random{20240613};
    int mismatches = 0;
};

TEST_F(FloatToStrFSweep, EveryExponentWithAnyPrecisionAndDigits)
{
    // Stops at 32766 because 32767 encodes infinity and NaN, which printfFixed does not handle.
    std::uniform_int_distribution<int> exponent(0, 32766);
    std::uniform_int_distribution<int> precision(1, floatToStrFMaxPrecision);
    std::uniform_int_distribution<int> digits(0, floatToStrFMaxDigits);
    for (int i = 0; i < 3000; ++i)
        check(fromFields(random() & 1, exponent(random), random()), precision(random),
              digits(random));
    EXPECT_EQ(mismatches, 0);
}

TEST_F(FloatToStrFSweep, ModerateValuesWithAnyPrecisionAndFewDigits)
{
    // Values from about 1e-25 to 1e25, where rounding falls among the significand's own digits.
    std::uniform_int_distribution<int> exponent(16383 - 84, 16383 + 84);
    std::uniform_int_distribution<int> precision(1, floatToStrFMaxPrecision);
    // Reaching past the 21 digits of the largest precision lets either limit, precision or
    // decimals, decide where the rounding falls.
    std::uniform_int_distribution<int> digits(0, 30);
    for (int i = 0; i < 8000; ++i)
        check(fromFields(random() & 1, exponent(random), random()), precision(random),
              digits(random));
    EXPECT_EQ(mismatches, 0);
}

TEST_F(FloatToStrFSweep, ExactHalves)
{
    std::uniform_int_distribution<int> digits(0, 20);
    std::uniform_int_distribution<int> power(0, 27);
    for (int i = 0; i < 4000; ++i) {
        // An odd multiple of 2^-(d+1) lies exactly halfway between two texts of d decimals.
        const int d = digits(random);
        // With d = 2 and odd = 1 the value is 0.125, halfway between 0.12 and 0.13. An even
        // multiple would be written exactly in d decimals and would test no half.
        const std::uint64_t odd = (random() >> (d + 1)) | 1;
        check(std::ldexp(static_cast<long double>(odd), -(d + 1)), 21, d);
        // (2n + 1) * 5^k * 2^(k-1) lies halfway between two multiples of 10^k.
        const int k = power(random);
        // 5^27 is the largest power of five that fits 64 bits, which is why the power drawn stops
        // at 27.
        std::uint64_t fives = 1;
        for (int j = 0; j < k; ++j)
            fives *= 5;
        // Keeps n below the quotient, so that n | 1 is at most the quotient and the product with
        // fives cannot overflow.
        const std::uint64_t n = random() % (std::numeric_limits<std::uint64_t>::max() / fives);
        const long double half = std::ldexp(static_cast<long double>((n | 1) * fives), k - 1);
        char buffer[64];
        // Used only to count the digits before the point. Keeping length - k of them puts the
        // rounding at 10^k: 150 with k = 2 has three digits, keeps one, and must go to 200.
        const int length = std::snprintf(buffer, sizeof buffer, "%.0Lf", half);
        // A half such as 50 with k = 2 leaves no digit to keep, and precision 0 would be refused.
        if (length - k >= 1 && length - k <= floatToStrFMaxPrecision)
            check(random() & 1 ? -half : half, length - k, 0);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(FloatToStrFSweep, ResultsOfTheProgramUpToAHundred)
{
    // The program's call: singles widened to long double, and any long double in [0, 100].
    std::uniform_real_distribution<float> single(0.0f, 100.0f);
    // The top exponent gives values up to just under 128, hence the check against 100 below. Up to
    // 100 there are at most 3 + 5 = 8 significant digits, so the precision of 10 never cuts a
    // decimal.
    std::uniform_int_distribution<int> exponent(16383 - 30, 16383 + 6);
    for (int i = 0; i < 15000; ++i) {
        check(single(random), 10, 5);
        const long double value = fromFields(false, exponent(random), random());
        if (value <= 100)
            check(value, 10, 5);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FloatToStrF, UsesAPointUnderALocaleWithADecimalComma)
{
    const char *locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(locale, nullptr) << "the de_DE.UTF-8 locale is missing; scripts/deps.sh installs it";
    char check[32];
    std::snprintf(check, sizeof check, "%.1f", 1.5);
    // Shows that printf really writes a comma here; without that, the checks below would pass
    // whether or not FloatToStrF follows the locale.
    ASSERT_STREQ(check, "1,5") << "the locale does not use a decimal comma";
    EXPECT_EQ(FloatToStrF(3.152f, ffFixed, 10, 5), "3.15200");
    EXPECT_EQ(FloatToStrF(27.32395f, ffFixed, 10, 5), "27.32395");
    // The locale belongs to the whole process, and printfFixed counts on printf writing a point,
    // so tests that run later need it back.
    std::setlocale(LC_ALL, "C");
}

} // namespace

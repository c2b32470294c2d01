#include "Conversions.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

struct IntCase {
    const char *name;
    const char *text;
    std::int32_t value;
};

class StrToIntAccepts : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntAccepts, Value) { EXPECT_EQ(StrToInt(GetParam().text), GetParam().value); }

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
        FAIL() << "accepted '" << text << "'";
    } catch (const Exception &e) {
        const std::string shown = GetParam().shown != nullptr ? GetParam().shown : text;
        EXPECT_EQ(e.Message(), "'" + shown + "' is not a valid integer value");
    }
}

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
    for (int i = 0; i < 30; ++i)
        text += "\xC3\xA9"; // é
    try {
        StrToInt(text);
        FAIL() << "accepted a long text";
    } catch (const Exception &e) {
        const std::string expectedStart = "'x\xC3\xA9\xC3\xA9";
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
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
}

struct FixedCase {
    const char *name;
    long double value;
    const char *text;
};

class FloatToStrFFixed : public testing::TestWithParam<FixedCase> {};

TEST_P(FloatToStrFFixed, FiveDecimals)
{
    EXPECT_EQ(FloatToStrF(GetParam().value, ffFixed, 10, 5), GetParam().text);
}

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

TEST(FloatToStrF, UsesAPointUnderALocaleWithADecimalComma)
{
    const char *locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(locale, nullptr) << "the de_DE.UTF-8 locale is missing; scripts/deps.sh installs it";
    char check[32];
    std::snprintf(check, sizeof check, "%.1f", 1.5);
    ASSERT_STREQ(check, "1,5") << "the locale does not use a decimal comma";
    EXPECT_EQ(FloatToStrF(3.152f, ffFixed, 10, 5), "3.15200");
    EXPECT_EQ(FloatToStrF(27.32395f, ffFixed, 10, 5), "27.32395");
    std::setlocale(LC_ALL, "C");
}

} // namespace

// Text <-> number conversions of the runtime layer. All of them are independent of the
// process's locale: the program's texts always use ASCII digits and a point as decimal separator.
// Text is UTF-8 in std::string. Errors are raised as Exception.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// An optionally signed decimal integer in the signed 32-bit range, with blanks (spaces and tabs)
// allowed before and after it. Anything else raises Exception with a message quoting the text.
std::int32_t StrToInt(std::string_view text);

// Decimal digits, with a leading '-' for negative values; no grouping, no padding.
std::string IntToStr(std::int32_t value);

// Decimal digits in groups of three, a comma between groups, with a leading '-' for negative
// values: 1572864 reads "1,572,864", as counts of points read in messages and summaries.
std::string IntToStrGrouped(std::int64_t value);

enum TFloatFormat {
    ffFixed = 2, // fixed point: at least one digit before the point, exactly `digits` after it
};

// The arguments FloatToStrF accepts: 21 significant digits tell every long double apart, and 100
// decimals show that many of every value down to 1e-80.
constexpr int floatToStrFMaxPrecision = std::numeric_limits<long double>::max_digits10;
constexpr int floatToStrFMaxDigits = 100;

// The text of `value` in fixed point: an optional '-', the integer part (at least one digit, no
// grouping), then, when `digits` is above 0, a point and exactly `digits` decimals. The exact
// value is rounded once, to nearest with an exact half going to the even digit (3.265625 with 5
// digits reads "3.26562"), at the coarser of two places: the `digits`-th decimal, and the
// `precision`-th significant digit. Places beyond the rounding are written as zeros, in the
// integer part as in the decimals: with precision 10 and 5 digits, 1234567.891234 reads
// "1234567.89100" and 1e30 reads "1" followed by 30 zeros and ".00000". A text that shows zero
// has no '-' (-0 and -0.000001 both read "0.00000" with 5 digits). NaN reads "NAN", the
// infinities "INF" and "-INF". A point is the decimal separator, whatever the locale, and the
// rounding does not depend on the floating-point rounding mode.
// Raises Exception for a format other than ffFixed, a precision outside 1 to
// floatToStrFMaxPrecision or digits outside 0 to floatToStrFMaxDigits.
// The digits come from our own engine, fixedPointText (FixedPointText.h says why).
std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits);

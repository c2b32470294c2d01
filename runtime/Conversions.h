// Text <-> number conversions of the runtime layer. All of them are independent of the
// process's locale: the program's texts always use ASCII digits and a point as decimal separator.
// Text is UTF-8 in std::string. Errors are raised as Exception.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// An optionally signed decimal integer in the signed 32-bit range, with blanks (spaces and tabs)
// allowed before and after it. Anything else raises Exception with a message quoting the text.
std::int32_t StrToInt(std::string_view text);

// Decimal digits, with a leading '-' for negative values; no grouping, no padding.
std::string IntToStr(std::int32_t value);

enum TFloatFormat {
    ffFixed = 2, // fixed point: at least one digit before the point, exactly `digits` after it
};

// `value` rounded once to `digits` decimals (ties to even: an exact half goes to the even last
// digit, so 3.265625 reads "3.26562"), with at most `precision` significant digits before the
// rounding point takes effect; see Conversions.cpp. A point is the decimal separator.
std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits);

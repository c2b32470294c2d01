#include "Conversions.h"

#include "Exception.h"
#include "FixedPointText.h"
#include "VisibleText.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::int32_t StrToInt(std::string_view text)
{
    // Trimming moves only this view, so the error message can still quote the whole text.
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
    // Blank text or a lone sign leaves nothing here and is rejected.
    bool valid = !digits.empty();
    for (char c : digits) {
        if (c < '0' || c > '9') {
            valid = false;
            break;
        }
        value = value * 10 - (c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value < std::numeric_limits<std::int32_t>::min()) {
            valid = false;
            break;
        }
    }
    // The negative range reaches one further: -2147483648 passes, 2147483648 does not.
    if (valid && !negative && value == std::numeric_limits<std::int32_t>::min())
        valid = false;
    if (!valid)
        throw Exception(quotedText(text) + " is not a valid integer value");
    return static_cast<std::int32_t>(negative ? value : -value);
}

std::string IntToStr(std::int32_t value)
{
    // The longest text, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string IntToStrGrouped(std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t sign = value < 0 ? 1 : 0;
    const std::size_t digits = text.size() - sign;
    std::string grouped(text.substr(0, sign));
    for (std::size_t i = 0; i < digits; ++i) {
        if (i != 0 && (digits - i) % 3 == 0)
            grouped += ',';
        grouped += text[sign + i];
    }
    return grouped;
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
    // fixedPointText takes only values above 0, so zero is written here: "0.00" for 2 digits, "0"
    // for none.
    if (value == 0)
        text = digits > 0 ? "0." + std::string(static_cast<std::size_t>(digits), '0') : "0";
    else
        text = fixedPointText(std::fabs(value), precision, digits);
    // A text that shows zero is zero: no minus sign for -0 or for a value that rounds to zero.
    if (std::signbit(value) && text.find_first_of("123456789") != std::string::npos)
        text.insert(0, 1, '-');
    return text;
}

#include "VisibleText.h"

#include <cstdint>
#include <cstdio>

namespace {

void appendEscape(std::string &out, const char *format, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

// The length of the well-formed UTF-8 character at the start of `text`, or 0 when it is none
// (a stray continuation byte, a cut or overlong sequence, a surrogate, a value past U+10FFFF).
std::size_t characterLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    std::size_t length;
    unsigned low = 0x80, high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

// The code point of the well-formed character of `length` bytes at the start of `text`.
std::uint32_t codePoint(std::string_view text, std::size_t length)
{
    static constexpr unsigned leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::uint32_t value = static_cast<unsigned char>(text[0]) & leadBits[length];
    for (std::size_t i = 1; i < length; ++i)
        value = value << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    return value;
}

// Characters that show nothing themselves but move, join or reorder what is around them.
bool isInvisibleFormat(std::uint32_t c)
{
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

std::string writtenOut(std::string_view text, bool backslashes)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text.front());
        const std::size_t length = characterLength(text);
        if (length == 0) {
            appendEscape(out, "\\x%02X", lead);
            text.remove_prefix(1);
            continue;
        }
        const std::uint32_t c = codePoint(text, length);
        if (c < 0x20 || c == 0x7F)
            appendEscape(out, "\\x%02X", c);
        else if ((c >= 0x80 && c <= 0x9F) || isInvisibleFormat(c))
            appendEscape(out, "\\u%04X", c);
        else if (c == '\\' && backslashes)
            out += "\\\\";
        else
            out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

} // namespace

std::string visibleText(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return writtenOut(text, true);
    // A well-formed character across the cut goes whole; stray bytes are cut where they stand.
    std::size_t cut = maxBytes;
    for (std::size_t start = cut; start > 0 && cut - start < 3;) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) {
            if (characterLength(text.substr(start)) > cut - start)
                cut = start;
            break;
        }
    }
    return writtenOut(text.substr(0, cut), true) + "...";
}

std::string quotedText(std::string_view text)
{
    // Appended in turn: "'" + text + "'" makes GCC 12 at -O3 warn of an overlapping copy that
    // cannot happen (-Wrestrict), an error where warnings are.
    std::string quoted(1, '\'');
    quoted += visibleText(text, echoedValueBytes);
    quoted += '\'';
    return quoted;
}

std::string visibleMessage(std::string_view message) { return writtenOut(message, false); }

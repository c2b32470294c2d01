/*
 * Pins how text is made readable on one line: control characters, invisible format characters and
 * bytes that are not valid UTF-8 must come out as escapes, while ordinary characters stay. A table
 * drives visibleText, and each expected result then goes through visibleMessage, which must leave
 * it as it is. The remaining tests fix where quotedText and visibleText cut long input, and how
 * visibleMessage treats a message that already holds escaped text.
 */
#include "VisibleText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct Shown {
    const char *name;
    // A std::string, not a C string, because a text may hold a NUL: the nul_tab_newline row passes
    // the length 6 so that the bytes after the NUL are kept.
    std::string text;
    std::string visible;
};

class VisibleTextShows : public testing::TestWithParam<Shown> {};

TEST_P(VisibleTextShows, ControlsWrittenOut)
{
    EXPECT_EQ(visibleText(GetParam().text), GetParam().visible);
    // Written out once, nothing in it is left for a message's own pass to write out.
    EXPECT_EQ(visibleMessage(GetParam().visible), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VisibleTextShows,
    testing::Values(Shown{"plain_ascii", "12 abc <b>x</b>", "12 abc <b>x</b>"},
                    Shown{"backslash_doubled", "1\\x1B", "1\\\\x1B"},
                    Shown{"escape_and_bell", "\x1b]0;x\a", "\\x1B]0;x\\x07"},
                    Shown{"nul_tab_newline", std::string("a\0b\tc\n", 6), "a\\x00b\\x09c\\x0A"},
                    Shown{"delete", "\x7f", "\\x7F"},
                    Shown{"c1_control_in_utf8",
                          "a\xc2\x9b"
                          "31m",
                          "a\\u009B31m"},
                    Shown{"right_to_left_override",
                          "1\xe2\x80\xae"
                          "0",
                          "1\\u202E0"},
                    Shown{"zero_width_space_and_marks", "\xe2\x80\x8b\xe2\x80\x8e\xe2\x80\x8f",
                          "\\u200B\\u200E\\u200F"},
                    Shown{"isolates", "\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},
                    Shown{"byte_order_mark",
                          "\xef\xbb\xbf"
                          "5",
                          "\\uFEFF5"},
                    Shown{"neighbours_of_format_characters_kept",
                          "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                          "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
                    Shown{"no_break_space_kept", "\xc2\xa0", "\xc2\xa0"},
                    Shown{"hangul_kept", "\xec\x9b\x90", "\xec\x9b\x90"},
                    Shown{"four_byte_character_kept", "\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},
                    Shown{"stray_continuation_byte", "\x9b", "\\x9B"},
                    Shown{"cut_sequence", "\xec\x9b", "\\xEC\\x9B"},
                    Shown{"overlong_slash", "\xc0\xaf", "\\xC0\\xAF"},
                    Shown{"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
                    Shown{"past_last_code_point", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VisibleText, EchoedValuesAreCutAlikeOnACharacterBoundary)
{
    EXPECT_EQ(quotedText(std::string(40, 'x')), "'" + std::string(40, 'x') + "'");
    // Forty bytes pass whole, and anything longer is cut to forty, with the dots inside the
    // closing quote.
    EXPECT_EQ(quotedText(std::string(131072, 'x')), "'" + std::string(40, 'x') + "...'");
    // The cut counts the text's own bytes, before anything is written out.
    std::string escapes = "'";
    for (int i = 0; i < 40; ++i)
        escapes += "\\x1B";
    escapes += "...'";
    EXPECT_EQ(quotedText(std::string(41, '\x1b')), escapes);
    // 39 bytes, then a three-byte character across the cut: it goes whole.
    EXPECT_EQ(quotedText(std::string(39, 'x') + "\xec\x9b\x90" + "y"),
              "'" + std::string(39, 'x') + "...'");
    // Stray continuation bytes are no character: they are cut where they stand.
    EXPECT_EQ(visibleText(std::string(8, '\x9b'), 4), "\\x9B\\x9B\\x9B\\x9B...");
}

TEST(VisibleText, AMessagesOwnPassKeepsBackslashesAndWritesOutTheRest)
{
    // The literal stands for two backslashes before x1B, as visibleText leaves them; doubling
    // again would make four.
    EXPECT_EQ(visibleMessage("'1\\\\x1B' is not a valid integer value"),
              "'1\\\\x1B' is not a valid integer value");
    EXPECT_EQ(visibleMessage("title \x1b]0;x\a \xe2\x80\xae set"),
              "title \\x1B]0;x\\x07 \\u202E set");
}

} // namespace

#include "VisibleText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Shown {
    const char *name;
    std::string text;
    std::string visible;
};

class VisibleTextShows : public testing::TestWithParam<Shown> {};

TEST_P(VisibleTextShows, ControlsWrittenOut)
{
    EXPECT_EQ(visibleText(GetParam().text), GetParam().visible);
    // Written out once, nothing in it is a control any more.
    EXPECT_EQ(visibleText(GetParam().visible), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VisibleTextShows,
    testing::Values(Shown{"plain_ascii", "12 abc <b>x</b>", "12 abc <b>x</b>"},
                    Shown{"backslash_kept", "a\\x1b", "a\\x1b"},
                    Shown{"escape_and_bell", "\x1b]0;x\a", "\\x1B]0;x\\x07"},
                    Shown{"nul_tab_newline", std::string("a\0b\tc\n", 6), "a\\x00b\\x09c\\x0A"},
                    Shown{"delete", "\x7f", "\\x7F"},
                    Shown{"c1_control_in_utf8",
                          "a\xc2\x9b"
                          "31m",
                          "a\\u009B31m"},
                    Shown{"no_break_space_kept", "\xc2\xa0", "\xc2\xa0"},
                    Shown{"hangul_kept", "\xec\x9b\x90", "\xec\x9b\x90"},
                    Shown{"four_byte_character_kept", "\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},
                    Shown{"stray_continuation_byte", "\x9b", "\\x9B"},
                    Shown{"cut_sequence", "\xec\x9b", "\\xEC\\x9B"},
                    Shown{"overlong_slash", "\xc0\xaf", "\\xC0\\xAF"},
                    Shown{"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
                    Shown{"past_last_code_point", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

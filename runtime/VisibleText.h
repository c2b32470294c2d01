// Outside text (a count typed or passed on the command line, an option, a file name) made safe
// to echo in a message: a terminal or a message box shows it character for character, obeys
// nothing in it, and what it shows reads back to one text only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `text` (UTF-8) with every character that could act or hide written out visibly: the bytes
// 0x00-0x1F and 0x7F as \xNN, the C1 controls U+0080-U+009F and the invisible format characters
// (U+200B-U+200F, U+202A-U+202E, U+2066-U+2069, U+FEFF: zero widths, marks and bidirectional
// controls) as \uXXXX, each byte that is not part of a well-formed UTF-8 character as \xNN, and
// a backslash as \\, so that a written-out escape and the same characters typed tell apart.
// A text longer than `maxBytes` is cut there, on a character boundary, and ends in "...".
std::string visibleText(std::string_view text, std::size_t maxBytes = std::string_view::npos);

// How much of an outside value a message echoes: enough to recognise it, short enough for a
// message box to stay readable.
inline constexpr std::size_t echoedValueBytes = 40;

// A value as every message quotes it: visibleText cut after echoedValueBytes, in single quotes.
std::string quotedText(std::string_view text);

// A whole message about to be shown, whoever made it: written out as visibleText does except
// for backslashes, so the outside text it quotes, written out already, stays as it is.
std::string visibleMessage(std::string_view message);

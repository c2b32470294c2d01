// Outside text (a count typed or passed on the command line, a file name) made safe to echo in a
// message: a terminal or a message box shows it character for character and obeys nothing in it.
#pragma once

#include <string>
#include <string_view>

// `text` (UTF-8) with every control character written out visibly: the bytes 0x00-0x1F and 0x7F
// as \xNN, the C1 controls U+0080-U+009F as \u0080-\u009F, and each byte that is not part of a
// well-formed UTF-8 character as \xNN. Everything else, backslashes included, stays as it is, so
// applying it twice changes nothing more.
std::string visibleText(std::string_view text);

// The language of the command-line tool's text lines: the design's Korean (ko, the default) or
// one of the languages the translation files give (translations/circle-area_<language>.ts),
// the same words the window shows in that language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// ko and each language a translation file gives.
std::vector<std::string> resultLanguages();
bool isResultLanguage(std::string_view language);

// `line` in `language`: the words before its number translated, the number as it is; a line
// with no known words stays as it is.
std::string resultLineIn(std::string_view language, const std::string &line);

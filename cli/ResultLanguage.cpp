/*
 * Offers ko and the languages named in resultLanguageEntries, and translates a result line by
 * swapping its opening words through a scan of the same table.
 */
#include "ResultLanguage.h"

#include "ResultLanguages.h"

#include <algorithm>

std::vector<std::string> resultLanguages()
{
    std::vector<std::string> languages{"ko"};
    for (const ResultLanguageEntry &entry : resultLanguageEntries)
        if (std::find(languages.begin(), languages.end(), entry.language) == languages.end())
            languages.emplace_back(entry.language);
    return languages;
}

bool isResultLanguage(std::string_view language)
{
    const std::vector<std::string> languages = resultLanguages();
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

std::string resultLineIn(std::string_view language, const std::string &line)
{
    for (const ResultLanguageEntry &entry : resultLanguageEntries) {
        const std::string_view source = entry.source;
        // The source text has to stand at the very start of the line; the first entry that fits
        // wins, and the rest is copied unchanged.
        if (language == entry.language && line.compare(0, source.size(), source) == 0)
            return entry.translation + line.substr(source.size());
    }
    return line;
}

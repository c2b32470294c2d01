// Whole numbers as the program writes them for people: digits in groups of three with commas
// (1,000, 10,000,000), whatever the desktop's locale, as the README and the result files do.
#pragma once

#include <QString>

#include <cstdint>

QString groupedNumber(std::int64_t value);

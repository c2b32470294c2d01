// A seed of the independent runs as a field holds it: a whole number from 0 to 2^64 - 1, spaces
// around it allowed; and a fresh one from the system's entropy.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// None for anything else.
std::optional<std::uint64_t> seedFromText(const QString &text);

// What an error box says of a field that holds `text`, not a seed: the field as its label names
// it, the range and what is wrong.
QString seedError(const QString &label, const QString &text);

// 64 bits of the system's entropy (getrandom on Linux).
std::uint64_t seedFromEntropy();

// The shortest decimal text of a single that reads back to the same single: exactly the
// characters std::to_chars(first, last, value) writes, fixed or scientific, whichever is shorter.
// The points file writes two of them per point, so the values a run draws (magnitudes from 2^-24
// to 1) take a path of plain 64-bit integer arithmetic; every other value goes to std::to_chars.
#pragma once

#include <cstddef>

// The room to give for one value: the text is at most 15 characters long, but the writing may
// use a few more bytes after it.
inline constexpr std::size_t shortestFloatRoom = 24;

// Writes `value` at `first`, which has at least shortestFloatRoom bytes of room; returns the end
// of the text.
char *writeShortestFloat(char *first, float value);

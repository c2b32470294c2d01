#include "ShortestFloat.h"

#include <charconv>

// About 0.2 % of a run's values come here: std::to_chars writes them. A conversion of our own for
// the magnitudes from 2^-24 to 2^-9 took 0.73 of to_chars' time on them, but over a run's values
// that came to 1.004 (medians of 41 alternating rounds of 2^20 values, 1.003 to 1.005 over five
// processes), not worth a second algorithm beside the inline one.
char *writeShortestFloatRest(char *first, float value)
{
    return std::to_chars(first, first + shortestFloatRoom, value).ptr;
}

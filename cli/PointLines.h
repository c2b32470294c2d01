// The lines of the points file: `run,index,x,y,inside` for each point, x and y as the shortest
// text of their single. The text is written straight into a caller's buffer, a block of points
// at a time, with the run and index kept as prepared digits rather than converted per line;
// PointsWriter decides which thread writes which block, and where it goes.
#pragma once

#include "ShortestFloat.h"

#include <cstddef>
#include <cstdint>

class PointLines {
public:
    struct Point {
        float x;
        float y;
        bool inside;
    };

    // The longest line's text: "run,index," (11 + 11), two floats of 15 characters and ",",
    // then ",i\n".
    static constexpr std::size_t maxLineText = 11 + 11 + 15 + 1 + 15 + 3;
    // The room that writing one line takes, with what its writes may use beyond its text (16
    // bytes of prefix and 8 of digits at the start), which the last line of a buffer needs.
    static constexpr std::size_t lineRoom =
        16 + 8 + 1 + shortestFloatRoom + 1 + shortestFloatRoom + 3;

    // Writes the lines of `count` points of run `run`, numbered from `firstIndex`, at `out`;
    // returns the end of the text.
    static char *write(char *out, const Point *points, std::size_t count, std::int32_t run,
                       std::uint32_t firstIndex);
};

#include "PointLines.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// The index counts up in place; where it gains a digit or its last eight digits roll over, the
// start of the line is made again. Around each such index, and for the longest run number, the
// lines read as the numbers they stand for.
TEST(PointLines, IndicesReadAsTheirNumbersWhereTheirDigitsRollOver)
{
    const PointLines::Point points[] = {
        {0.5f, -0.25f, true}, {0.1f, 1.0f, false}, {-0.0f, 0x1p-24f, true}, {0.75f, -1.0f, false}};
    const std::size_t count = std::size(points);
    const std::string rest[] = {",0.5,-0.25,1\n", ",0.1,1,0\n", ",-0,5.9604645e-08,1\n",
                                ",0.75,-1,0\n"};
    for (const std::int32_t run : {1, 2147483647})
        for (const std::uint32_t last :
             {1u, 9u, 99u, 9999999u, 99999999u, 199999999u, 999999999u, 1099999999u, 2147483644u}) {
            const std::uint32_t first = last > 1 ? last - 1 : 1;
            std::string text(count * PointLines::lineRoom, '\0');
            const char *end = PointLines::write(text.data(), points, count, run, first);
            text.resize(static_cast<std::size_t>(end - text.data()));
            std::string expected;
            for (std::size_t i = 0; i < count; ++i)
                expected += std::to_string(run) + ',' + std::to_string(first + i) + rest[i];
            EXPECT_EQ(text, expected) << run << ", from " << first;
        }
}

} // namespace

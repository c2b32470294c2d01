#include "ShortestFloat.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

std::string shortest(float value)
{
    char text[shortestFloatRoom];
    return std::string(text, writeShortestFloat(text, value));
}

std::string reference(float value)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

TEST(ShortestFloat, EdgeCasesReadAsToChars)
{
    const float cases[] = {
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        0.5f,
        0.25f,
        0.1f,
        0.2f,
        0.3f,
        -0.7f,
        0x1p-9f, // lowest power of two written fixed
        std::nextafter(0x1p-9f, 0.0f), // the largest below it
        std::nextafter(0x1p-9f, 1.0f),
        0x1p-24f,
        0x1p-25f,
        std::nextafter(1.0f, 0.0f),
        0.001f,
        0.0001f,
        0.00012345f,
        1e-5f,
        1.5f,
        123456.0f,
        1e30f,
        // A tie between the two nearest of the last decimal, in each exponent written fixed:
        // the even one is written.
        0x1.4p-9f,
        0x1.2p-8f,
        0x1.1p-7f,
        0x1.1p-6f,
        0x1.08p-5f,
        0x1.04p-4f,
        0x1.04p-3f,
        0x1.02p-2f,
        0x1.01p-1f,
        // Just below 2^-9, where the inline path ends, and further down, where the text turns
        // scientific.
        0x1.fffffep-10f,
        0x1.fffffep-11f,
        0x1.fffffep-14f,
        // Where the interval's ends are whole numbers (from 2^24 up, units of 2 and 4): they
        // belong to it for an even significand (16777220, 33554440), not for an odd one.
        16777218.0f,
        16777220.0f,
        33554436.0f,
        33554440.0f,
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    for (const float value : cases)
        EXPECT_EQ(shortest(value), reference(value)) << std::hexfloat << value;
}

// Every 97th single of magnitude from 2^-26 to 2, both signs (about 4.7 million values), and
// every power of two with its neighbours: all the exponents of the fast paths and past them.
TEST(ShortestFloat, ASweepReadsAsToChars)
{
    const std::uint32_t low = std::bit_cast<std::uint32_t>(0x1p-26f);
    const std::uint32_t high = std::bit_cast<std::uint32_t>(2.0f);
    int mismatches = 0;
    const auto check = [&](std::uint32_t bits) {
        for (const std::uint32_t sign : {0u, 0x80000000u}) {
            const float value = std::bit_cast<float>(bits | sign);
            if (shortest(value) != reference(value) && ++mismatches <= 10)
                ADD_FAILURE() << std::hexfloat << value << ": " << shortest(value) << " instead of "
                              << reference(value);
        }
    };
    for (std::uint32_t bits = low; bits < high; bits += 97)
        check(bits);
    for (std::uint32_t exponent = 1; exponent < 255; ++exponent)
        for (const std::uint32_t fraction : {0u, 1u, 2u, 0x7FFFFEu, 0x7FFFFFu})
            check(exponent << 23 | fraction);
    EXPECT_EQ(mismatches, 0);
}

TEST(ShortestFloat, ReadsBackToTheSameSingle)
{
    std::mt19937 random(12323);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int i = 0; i < 100000; ++i) {
        const float value = uniform(random);
        const std::string text = shortest(value);
        float back = 0.0f;
        ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), back).ptr,
                  text.data() + text.size())
            << text;
        ASSERT_EQ(back, value) << text;
    }
}

} // namespace

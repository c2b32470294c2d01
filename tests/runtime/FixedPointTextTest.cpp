// The fixed-point engine at every width this compiler has: float, double, the x87 long double
// and, where there is one, binary128. Each row needs the significand's last bit read (an exact
// half that the last bit tips, or 1 plus the smallest step above it), or the range's ends.
#include "FixedPointText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// 2^exponent, by steps that are exact down to the smallest subnormal.
template <class Float>
Float powerOfTwo(int exponent)
{
    Float value = 1;
    for (; exponent > 0; --exponent)
        value *= 2;
    for (; exponent < 0; ++exponent)
        value /= 2;
    return value;
}

// A width's numbers: its significand bits, largest binary exponent and smallest subnormal's.
struct Width {
    int digits;
    int maxExponent;
    int leastExponent;
};

template <class Float>
struct TextCase {
    const char *name;
    Float value;
    int precision;
    int digits;
    std::string text;
};

template <class Float>
void expectTexts(const std::vector<TextCase<Float>> &cases)
{
    for (const TextCase<Float> &c : cases)
        EXPECT_EQ(fixedPointText(c.value, c.precision, c.digits), c.text) << c.name;
}

// The rows every width has: its largest value, 1 plus the smallest step and its smallest
// subnormal, with their expected texts.
template <class Float>
std::vector<TextCase<Float>> extremes(Width width, int precision, std::string largest,
                                      std::string onePlusStep, std::string smallest)
{
    const Float step = powerOfTwo<Float>(1 - width.digits);
    return {
        {"largest", (2 - step) * powerOfTwo<Float>(width.maxExponent - 1), precision, 0, largest},
        {"one plus the smallest step", 1 + step, precision, 40, onePlusStep},
        {"smallest subnormal", powerOfTwo<Float>(width.leastExponent), precision, 100, smallest},
    };
}

const std::string hundredZeros = "0." + std::string(100, '0');

TEST(FixedPointText, Float)
{
    auto cases = extremes<float>(
        {24, 128, -149}, 21, "340282346638528859812" + std::string(18, '0'),
        "1.00000011920928955078" + std::string(20, '0'),
        "0." + std::string(44, '0') + "140129846432481707092" + std::string(35, '0'));
    cases.push_back({"half, to even", 12500000.0f, 2, 0, "12000000"});
    cases.push_back({"the last bit beyond half", 12500001.0f, 2, 0, "13000000"});
    expectTexts(cases);
}

TEST(FixedPointText, Double)
{
    auto cases =
        extremes<double>({53, 1024, -1074}, 21, "179769313486231570815" + std::string(288, '0'),
                         "1.00000000000000022204" + std::string(20, '0'), hundredZeros);
    cases.push_back({"half, to even", 6500000000000000.0, 1, 0, "6" + std::string(15, '0')});
    cases.push_back(
        {"the last bit beyond half", 6500000000000001.0, 1, 0, "7" + std::string(15, '0')});
    expectTexts(cases);
}

TEST(FixedPointText, LongDouble)
{
    if (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP() << "the rows are for the x87 long double";
    auto cases = extremes<long double>(
        {64, 16384, -16445}, 21, "118973149535723176502" + std::string(4912, '0'),
        "1.00000000000000000011" + std::string(20, '0'), hundredZeros);
    cases.push_back({"half, to even", 12500000000000000000.0L, 2, 0, "12" + std::string(18, '0')});
    cases.push_back(
        {"the last bit beyond half", 12500000000000000001.0L, 2, 0, "13" + std::string(18, '0')});
    expectTexts(cases);
}

#ifdef FIXED_POINT_TEXT_HAS_FLOAT128
TEST(FixedPointText, Binary128)
{
    // 36 significant digits tell binary128 values apart.
    auto cases = extremes<__float128>(
        {113, 16384, -16494}, 36, "118973149535723176508575932662800702" + std::string(4897, '0'),
        "1.00000000000000000000000000000000019" + std::string(5, '0'), hundredZeros);
    // 6.5e33 = 13 * 5^33 * 2^32, built exactly.
    __float128 half = 13;
    for (int i = 0; i < 33; ++i)
        half *= 5;
    half *= powerOfTwo<__float128>(32);
    cases.push_back({"half, to even", half, 1, 0, "6" + std::string(33, '0')});
    cases.push_back({"the last bit beyond half", half + 1, 1, 0, "7" + std::string(33, '0')});
    expectTexts(cases);
}
#endif

} // namespace

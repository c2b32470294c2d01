#include "RandomUniform.h"
#include "internal/RandomUniformState.h"

#include "FreshProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>

namespace {

namespace state = random_uniform_internals;

constexpr float clampValue = 0.99999988079071044921875f;

struct Draw {
    std::uint32_t bits;
    std::int32_t seedAfter;
};

// The first twelve values of a fresh process, as single-precision bit patterns.
constexpr std::array<Draw, 12> firstTwelve{{
    {0x3ED4FDDE, 530511967},
    {0x3DBC5817, 2110010672},
    {0x3F41A41E, 1551901393},
    {0x3F079A6F, 1617819336},
    {0x3F6E3116, 1399125485},
    {0x3EC45A62, 156091745},
    {0x3F27673C, 1356425228},
    {0x3D88E495, 1899894091},
    {0x3F390046, 585640194},
    {0x3F2BD072, 937186357},
    {0x3EC44F0E, 1646035001},
    {0x3F21B2D0, 1025921153},
}};

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

class FirstCallOfTheProcess : public FreshProcess,
                              public testing::WithParamInterface<std::int32_t> {};

TEST_P(FirstCallOfTheProcess, InitialisesFromOneWhateverTheSeed)
{
    std::int32_t seed = GetParam();
    for (std::size_t i = 0; i < firstTwelve.size(); ++i) {
        const float value = RandomUniform(seed);
        EXPECT_EQ(bitsOf(value), firstTwelve[i].bits) << "call " << i + 1;
        if (i == 0) {
            EXPECT_EQ(value, 0.4159993529319763f);
        }
        EXPECT_EQ(seed, firstTwelve[i].seedAfter) << "call " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FirstCallOfTheProcess, testing::Values(12323, 1, 0, -1, INT32_MIN),
                         [](const auto &info) {
                             switch (info.param) {
                             case 12323:
                                 return std::string("positive");
                             case 1:
                                 return std::string("one");
                             case 0:
                                 return std::string("zero");
                             case -1:
                                 return std::string("minus_one");
                             default:
                                 return std::string("most_negative");
                             }
                         });

TEST_F(FreshProcess, NegativeSeedStartsFromItsNegation)
{
    std::int32_t seed = -5;
    const double expected[] = {0.17286055, 0.68040943, 0.91707826,
                               0.91751039, 0.76677918, 0.64850098};
    for (double value : expected)
        EXPECT_NEAR(RandomUniform(seed), value, 0.5e-8);
}

TEST_F(FreshProcess, TableAfterInitialisationFromOne)
{
    ASSERT_EQ(state::lastOutput, 0);
    for (std::int32_t slot : state::shuffleTable)
        ASSERT_EQ(slot, 0);

    // The 40 states from 1: slot 31 gets the 9th, slot 0 the 40th.
    std::int32_t states[41] = {1};
    for (int i = 1; i <= 40; ++i)
        states[i] = static_cast<std::int32_t>(16807LL * states[i - 1] % 2147483647);
    EXPECT_EQ(states[9], 1458777923);
    EXPECT_EQ(states[40], 784558821);

    std::int32_t seed = 1;
    const float first = RandomUniform(seed);
    // The first call handed out slot 784558821 / 2^26 = 11 and put the 41st state there.
    std::array<std::int32_t, 32> expected{};
    for (int j = 0; j < 32; ++j)
        expected[j] = states[40 - j];
    const std::int32_t handedOut = expected[11];
    expected[11] = seed;
    EXPECT_EQ(seed, 530511967);
    EXPECT_EQ(state::lastOutput, handedOut);
    EXPECT_EQ(first, static_cast<float>(handedOut / 2147483647.0));
    for (int j = 0; j < 32; ++j)
        EXPECT_EQ(state::shuffleTable[j], expected[j]) << "slot " << j;
    EXPECT_EQ(state::shuffleTable[0], 784558821);
    EXPECT_EQ(state::shuffleTable[31], 1458777923);
}

TEST_F(FreshProcess, ANewPositiveSeedContinuesTheShuffleTable)
{
    std::int32_t firstRunSeed = 12323;
    for (int i = 0; i < 2000; ++i)
        RandomUniform(firstRunSeed);

    std::int32_t tableBefore[32];
    std::memcpy(tableBefore, state::shuffleTable, sizeof tableBefore);
    const std::int32_t lastBefore = state::lastOutput;

    std::int32_t seed = 12323;
    EXPECT_NEAR(RandomUniform(seed), 0.62228227, 0.5e-8);
    // No refill: the seed took one step from 12323 and replaced exactly the slot handed out.
    EXPECT_EQ(seed, 16807 * 12323);
    const int slot = lastBefore / 67108864;
    EXPECT_EQ(state::lastOutput, tableBefore[slot]);
    for (int j = 0; j < 32; ++j)
        EXPECT_EQ(state::shuffleTable[j], j == slot ? seed : tableBefore[j]) << "slot " << j;

    EXPECT_NEAR(RandomUniform(seed), 0.16504307, 0.5e-8);
    EXPECT_NEAR(RandomUniform(seed), 0.98778653, 0.5e-8);
    EXPECT_NEAR(RandomUniform(seed), 0.21003361, 0.5e-8);
}

TEST_F(FreshProcess, TheClampIsMetAtCall1286)
{
    std::int32_t seed = 12323;
    for (int call = 1; call < 1286; ++call) {
        const float value = RandomUniform(seed);
        ASSERT_NE(value, clampValue) << "call " << call;
        ASSERT_NE(state::lastOutput, 2147483531) << "call " << call;
    }
    EXPECT_EQ(RandomUniform(seed), clampValue);
    EXPECT_EQ(state::lastOutput, 2147483531);
}

// Every value the table can hand out, mapped to its result: puts the value into every slot so
// that the next call returns it whatever slot it picks.
float resultFor(std::int32_t tableEntry)
{
    for (std::int32_t &slot : state::shuffleTable)
        slot = tableEntry;
    state::lastOutput = tableEntry;
    std::int32_t seed = 1;
    return RandomUniform(seed);
}

TEST(RandomUniformResult, ClampsTheTopAndNeverReachesOne)
{
    EXPECT_EQ(resultFor(1), 0x1p-31f);
    EXPECT_EQ(resultFor(2147483389), clampValue); // not clamped, but rounds to the same single
    for (std::int32_t entry = 2147483390; entry <= 2147483646; ++entry)
        ASSERT_EQ(resultFor(entry), clampValue) << entry;

    // The top 2^22 possible entries, and every entry that maps near 1 - 2^-24: no result is
    // ever 1, 1 - 2^-24 or above the clamp.
    for (std::int32_t entry = 2147483646 - (1 << 22); entry < 2147483390; ++entry) {
        const float value = resultFor(entry);
        ASSERT_LE(value, clampValue) << entry;
        ASSERT_NE(value, 1.0f - 0x1p-24f) << entry;
    }
}

TEST(RandomUniformResult, IsTheEntryScaledAndRoundedOnce)
{
    for (std::int32_t entry : {1, 2, 3, 127773, 67108864, 1073741823, 1073741824, 2000000000}) {
        const double exact = entry / 2147483647.0;
        EXPECT_EQ(resultFor(entry), static_cast<float>(exact)) << entry;
    }
}

TEST(CongruentialStep, MatchesTheModularProductForEveryState)
{
    // Every state of the sequence, 1 ... 2^31 - 2: Schrage's form never overflows and always
    // equals 16807 * s mod (2^31 - 1).
    std::int64_t product = 0;
    for (std::int32_t s = 1; s < 2147483647; ++s) {
        product += 16807;
        if (product >= 2147483647)
            product -= 2147483647;
        if (state::congruentialStep(s) != product) {
            FAIL() << "state " << s << " steps to " << state::congruentialStep(s) << " instead of "
                   << product;
        }
    }
}

TEST(CongruentialStep, FortyFirstStateFromOne)
{
    std::int32_t s = 1;
    for (int i = 0; i < 41; ++i)
        s = state::congruentialStep(s);
    EXPECT_EQ(s, 530511967);
}

} // namespace

#ifdef CIRCLE_AREA_EXPECT_X87
// This build is the one that proves the results do not depend on extended intermediates:
// make sure it really computes with them.
TEST(ExtendedPrecisionBuild, HoldsIntermediatesInExtendedPrecision)
{
    volatile double one = 1.0;
    volatile double tiny = 0x1p-60;
    const double one_ = one;
    const double tiny_ = tiny;
    EXPECT_EQ(FLT_EVAL_METHOD, 2);
    EXPECT_NE((one_ + tiny_) - one_, 0.0) << "the sum was rounded to double";
}
#endif

#include "UniformGenerator.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "RandomUniform.h"
#include "internal/FloatRounding.h"
#include "internal/PointLoop.h"
#include "internal/RandomUniformState.h"

#include "FreshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Everything a run does to its window, in order, never cleared: two runs agree when their
// traces do.
struct Event {
    enum Kind { max, clear, point, pass, position, line } kind;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::string text;
    bool operator==(const Event &) const = default;
};

Event event(Event::Kind kind, std::uint32_t a = 0, std::uint32_t b = 0, std::string text = {})
{
    return {kind, a, b, std::move(text)};
}

// How a window takes a run's points: one addPoint each, as windows do by default; a block at
// a time by colour; or a block at a time as the run classified it, its coordinates written
// where the window offered room for them (every other block: the others come from the run's own).
enum class Taking { pointByPoint, inBlocks, inPlace };

class TraceWindow : public WindowOperations {
public:
    explicit TraceWindow(std::string countText) : countText(std::move(countText)) {}

    std::string countText;
    std::vector<Event> trace;
    std::int32_t shown = 0;
    int passes = 0;
    // Runs inside each event pass with the pass's number from 1.
    std::function<void(int)> onEventPass;
    // The point, counted from 1 over all runs, whose addPoint throws; 0 for none.
    std::int64_t failAtPoint = 0;
    std::int64_t pointsAdded = 0;

    std::string pointCountText() override { return countText; }
    void setProgressMax(std::int32_t maximum) override
    {
        trace.push_back(event(Event::max, static_cast<std::uint32_t>(maximum)));
    }
    void setProgressPosition(std::int32_t position) override
    {
        trace.push_back(event(Event::position, static_cast<std::uint32_t>(position)));
    }
    void processMessages() override
    {
        trace.push_back(event(Event::pass));
        if (onEventPass)
            onEventPass(++passes);
    }
    std::int32_t pointCount() override { return shown; }
    void clearPoints() override
    {
        shown = 0;
        trace.push_back(event(Event::clear));
    }
    void addPoint(double x, double y, const std::string &, TColor colour) override
    {
        take(static_cast<float>(x), static_cast<float>(y), colour);
    }
    Taking taking = Taking::pointByPoint;
    void addPoints(const float *coordinates, const TColor *colours, int count, int &added) override
    {
        if (taking == Taking::pointByPoint) {
            WindowOperations::addPoints(coordinates, colours, count, added);
            return;
        }
        for (; added < count; ++added)
            take(coordinates[2 * added], coordinates[2 * added + 1], colours[added]);
    }
    float *placeForPoints(int count) override
    {
        offered_ = nullptr;
        if (taking == Taking::inPlace && ++placesAsked_ % 2 == 0 &&
            count <= static_cast<int>(place_.size()) / 2)
            offered_ = place_.data();
        return offered_;
    }
    void addClassifiedPoints(const float *coordinates, const std::uint64_t *insideBits,
                             int insideCount, int count, int &added) override
    {
        if (taking != Taking::inPlace) {
            WindowOperations::addClassifiedPoints(coordinates, insideBits, insideCount, count,
                                                  added);
            return;
        }
        const auto isInside = [insideBits](int i) {
            return (insideBits[i >> 6] >> (i & 63) & 1) != 0;
        };
        int counted = 0;
        for (int i = 0; i < count; ++i)
            counted += isInside(i);
        placesMissed += insideCount != counted;
        if (offered_ != nullptr) {
            ++placesUsed;
            placesMissed += coordinates != offered_;
        }
        for (; added < count; ++added)
            take(coordinates[2 * added], coordinates[2 * added + 1],
                 isInside(added) ? clRed : clBlue);
    }
    // Blocks handed over at the place offered for them, and those handed over elsewhere
    // although a place was or with a count inside that is not theirs.
    int placesUsed = 0;
    int placesMissed = 0;
    void take(float x, float y, TColor colour)
    {
        if (++pointsAdded == failAtPoint)
            throw Exception("Not enough memory");
        ++shown;
        trace.push_back(event(Event::point, std::bit_cast<std::uint32_t>(x),
                              std::bit_cast<std::uint32_t>(y), colour == clRed ? "in" : "out"));
    }
    void appendResultLine(const std::string &line) override
    {
        // The count line says all a comparison needs; the other two follow from it.
        if (line.starts_with(insideCountPrefix)) {
            trace.push_back(event(Event::line, 0, 0, line));
            lastCountLine = line;
        }
    }
    void appendResult(const RunResult &) override {}
    std::string lastCountLine;

private:
    std::vector<float> place_ = std::vector<float>(200);
    float *offered_ = nullptr;
    int placesAsked_ = 0;
};

const char *takingName(Taking taking)
{
    switch (taking) {
    case Taking::pointByPoint:
        return "point_by_point";
    case Taking::inBlocks:
        return "block_at_a_time";
    case Taking::inPlace:
        return "in_place";
    }
    return "";
}

// The run as it reads when written plainly: one draw at a time, the event pass after every
// 100th point. The block form must do exactly this.
void plainRun(WindowOperations &window, ShuffleTable &table)
{
    const std::int32_t n = std::stoi(window.pointCountText());
    window.setProgressMax(n);
    if (window.pointCount() > 0)
        window.clearPoints();
    std::int32_t seed = runSeed;
    std::int32_t inside = 0;
    for (std::int32_t index = 0; index < n; ++index) {
        const float x = roundToSingle(2.0 * uniform_generator::draw(table, seed) - 1.0);
        const float y = roundToSingle(2.0 * uniform_generator::draw(table, seed) - 1.0);
        const bool isInside = isInsideUnitCircle(x, y);
        inside += isInside;
        window.addPoint(x, y, "", isInside ? clRed : clBlue);
        if (index % 100 == 0) {
            window.processMessages();
            window.setProgressPosition(index);
        }
    }
    window.appendResultLine(insideCountPrefix + std::to_string(inside));
    window.setProgressPosition(0);
}

// The generator a few runs into its life, so that tables differ from a fresh one.
UniformGenerator wornGenerator()
{
    UniformGenerator generator;
    for (int i = 0; i < 12345; ++i)
        generator.next();
    return generator;
}

TEST_F(FreshProcess, AGeneratorOfItsOwnDrawsWhatRandomUniformDraws)
{
    // Every kind of seed a caller may hand over, refills and the top state among them.
    UniformGenerator generator;
    std::int32_t seed = 0;
    const std::int32_t seedsFromOutside[] = {12323, -7, 0, INT32_MAX, 1, INT32_MIN, 2147483646};
    for (std::int32_t outside : seedsFromOutside) {
        seed = outside;
        generator.setSeed(outside);
        for (int i = 0; i < 300000; ++i) {
            const float expected = RandomUniform(seed);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(generator.next()),
                      std::bit_cast<std::uint32_t>(expected))
                << "seed " << outside << ", draw " << i;
            ASSERT_EQ(generator.seed(), seed);
        }
        ASSERT_EQ(generator.table(), random_uniform_internals::processTable());
    }
}

TEST(UniformGeneratorStep, TheTopStateStepsToZeroAsSchragesFormDid)
{
    // 16807 * (2^31 - 1) is a multiple of the modulus; a seed of 2^31 - 1 is the one way to it.
    EXPECT_EQ(uniform_generator::step(2147483647), 0);
    EXPECT_EQ(uniform_generator::step(0), 0);
    EXPECT_EQ(uniform_generator::step(127773), 2147480811 % 2147483647);
    EXPECT_EQ(uniform_generator::step(2147483646), 2147483647 - 16807);
}

// A block of points drawn with the one-call form, as the run has always made them.
void oneCallBlock(ShuffleTable &table, std::int32_t &seed, int count, point_loop::Block &block)
{
    // The values first and the coordinates in a loop of their own: written as two statements
    // side by side, x and y meet GCC 12's straight-line vectoriser, which drops the rounding of
    // each value to a single.
    float values[2 * point_loop::blockCapacity];
    for (int i = 0; i < 2 * count; ++i)
        values[i] = uniform_generator::draw(table, seed);
    for (int i = 0; i < 2 * count; ++i)
        block.coordinates[i] = roundToSingle(2.0 * values[i] - 1.0);
    std::fill(std::begin(block.insideBits), std::end(block.insideBits), 0);
    for (int i = 0; i < count; ++i) {
        if (isInsideUnitCircle(block.coordinates[2 * i], block.coordinates[2 * i + 1]))
            block.insideBits[i / 64] |= std::uint64_t(1) << (i % 64);
    }
}

// Whether two blocks hold the same first `count` points, bit for bit, and the first holds no
// bit past them in the words that hold theirs.
bool samePoints(const point_loop::Block &a, const point_loop::Block &b, int count)
{
    if (std::memcmp(a.coordinates, b.coordinates, 2 * count * sizeof(float)) != 0)
        return false;
    for (int i = 0; i < count; ++i) {
        if (a.isInside(i) != b.isInside(i))
            return false;
    }
    const int words = (count + 63) / 64;
    return count % 64 == 0 || a.insideBits[words - 1] >> (count % 64) == 0;
}

int insideOf(const point_loop::Block &block, int count)
{
    int inside = 0;
    for (int i = 0; i < count; ++i)
        inside += block.isInside(i);
    return inside;
}

// The block form against the one-call form: blocks of every size, from states that need a
// refill on the way (a fresh table, a seed of 0, a negative seed, the top state).
TEST(BlockForm, DrawsWhatOneCallAtATimeDraws)
{
    struct Start {
        const char *name;
        std::int32_t seed;
        bool worn;
    };
    const Start starts[] = {{"fresh", 12323, false},         {"fresh_from_zero", 0, false},
                            {"worn", 12323, true},           {"worn_seed_zero", 0, true},
                            {"negative", -5, true},          {"top_state", 2147483647, true},
                            {"minus_top", -2147483647, true}};
    for (const Start &start : starts) {
        ShuffleTable blockTable = start.worn ? wornGenerator().table() : ShuffleTable{};
        ShuffleTable oneTable = blockTable;
        std::int32_t blockSeed = start.seed;
        std::int32_t oneSeed = start.seed;
        point_loop::Block drawn;
        point_loop::Block expected;
        std::int64_t points = 0;
        for (int round = 0; round < 40; ++round) {
            for (int count = 1; count <= point_loop::blockCapacity; points += count++) {
                const std::int32_t inside =
                    point_loop::drawBlock(blockTable, blockSeed, count, drawn);
                oneCallBlock(oneTable, oneSeed, count, expected);
                ASSERT_TRUE(samePoints(drawn, expected, count))
                    << start.name << ", from point " << points;
                ASSERT_EQ(inside, insideOf(expected, count));
                ASSERT_EQ(blockSeed, oneSeed) << start.name << ", from point " << points;
                ASSERT_EQ(blockTable, oneTable) << start.name << ", from point " << points;
            }
        }
    }
}

using BlockFormFunction = std::int32_t (*)(ShuffleTable &, std::int32_t &, int,
                                           point_loop::Block &);

// The forms of the block loop this build and processor can run, by name.
std::vector<std::pair<const char *, BlockFormFunction>> blockForms()
{
    std::vector<std::pair<const char *, BlockFormFunction>> forms = {
        {"portable", point_loop::runningBlockPortable}};
    if (point_loop::hasAvx2Form())
        forms.emplace_back("AVX2", point_loop::runningBlockAvx2);
    return forms;
}

// Each form by itself (drawBlock above takes only the one this processor runs), blocks of every
// size: shorter than the values' lag, as long, and longer.
TEST(BlockForms, DrawBlocksOfEverySizeAsOneCallAtATimeDoes)
{
    for (const auto &[name, form] : blockForms()) {
        const UniformGenerator worn = wornGenerator();
        ShuffleTable formTable = worn.table();
        ShuffleTable oneTable = formTable;
        std::int32_t formSeed = worn.seed();
        std::int32_t oneSeed = formSeed;
        point_loop::Block drawn;
        point_loop::Block expected;
        for (int round = 0; round < 40; ++round) {
            for (int count = 1; count <= point_loop::blockCapacity; ++count) {
                const std::int32_t inside = form(formTable, formSeed, count, drawn);
                oneCallBlock(oneTable, oneSeed, count, expected);
                ASSERT_TRUE(samePoints(drawn, expected, count)) << name << ", a block of " << count;
                ASSERT_EQ(inside, insideOf(expected, count));
                ASSERT_EQ(formSeed, oneSeed) << name << ", a block of " << count;
                ASSERT_EQ(formTable, oneTable) << name << ", a block of " << count;
            }
        }
    }
}

// Every form of the block loop, over the whole period of the sequence (2^31 - 2 draws) and a
// little beyond: every state, and so every entry the table can hand out, passes through each
// form's chain and value loop, as compiled, and must give what the one-call form gives.
TEST(BlockForms, AgreeWithTheOneCallFormOverTheWholePeriod)
{
    const auto forms = blockForms();
    const UniformGenerator worn = wornGenerator();
    ShuffleTable oneTable = worn.table();
    std::int32_t oneSeed = worn.seed();
    std::vector<ShuffleTable> tables(forms.size(), oneTable);
    std::vector<std::int32_t> seeds(forms.size(), oneSeed);
    point_loop::Block expected;
    point_loop::Block drawn;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Unoptimised and instrumented, the sanitizers' builds take tens of times as long (about ten
    // minutes); what they look for, a read or write out of bounds or undefined arithmetic, shows
    // in any stretch of the sequence, so they take a sixteenth of it.
    constexpr std::int64_t draws = 2147483646 / 16;
#else
    constexpr std::int64_t draws = std::int64_t{2147483646} + 100000;
#endif
    for (std::int64_t done = 0; done < draws; done += 2 * point_loop::blockCapacity) {
        oneCallBlock(oneTable, oneSeed, point_loop::blockCapacity, expected);
        for (std::size_t f = 0; f < forms.size(); ++f) {
            forms[f].second(tables[f], seeds[f], point_loop::blockCapacity, drawn);
            if (!samePoints(drawn, expected, point_loop::blockCapacity) || seeds[f] != oneSeed ||
                tables[f] != oneTable)
                FAIL() << "the " << forms[f].first << " form differs in the block after draw "
                       << done;
        }
    }
}

// The value function as a branch on the scaled entry; the one in use clamps the entry instead.
TEST(ValueFunction, EqualsTheClampedScaledEntryForEveryEntry)
{
    const auto reference = [](std::int32_t entry) {
        const double product = static_cast<double>(entry) * (1.0 / 2147483647);
        if (product > 0.99999988)
            return 0.99999988079071044921875f;
        return roundToSingle(product);
    };
    for (std::int32_t entry = 1; entry < 2147483647; ++entry) {
        if (uniform_generator::valueOf(entry) != reference(entry))
            FAIL() << "entry " << entry << " gives " << uniform_generator::valueOf(entry)
                   << " instead of " << reference(entry);
    }
}

// Runs on a generator of their own, beside the process-wide state as at process start.
class RunOnAGenerator : public FreshProcess {};

TEST_F(RunOnAGenerator, LeavesTheProcessWideStateAlone)
{
    UniformGenerator generator;
    TraceWindow window("1000");
    runEstimation(window, generator);
    EXPECT_EQ(random_uniform_internals::processTable(), ShuffleTable{});
    EXPECT_EQ(window.lastCountLine, std::string(insideCountPrefix) + "788");
}

// Runs of many sizes one after another on one generator: block boundaries fall everywhere
// against a run's start and end.
TEST_F(RunOnAGenerator, MatchesThePlainRunForRunsOfManySizes)
{
    const std::int32_t sizes[] = {1,   2,   7,    99,   100,  101,   199,    200,    201,
                                  256, 999, 1000, 1001, 4321, 10000, 100001, 250000, 3};
    UniformGenerator generator = wornGenerator();
    ShuffleTable plainTable = generator.table();
    for (std::int32_t n : sizes) {
        for (Taking taking : {Taking::pointByPoint, Taking::inBlocks, Taking::inPlace}) {
            TraceWindow blocks(std::to_string(n));
            TraceWindow plain(std::to_string(n));
            blocks.taking = taking;
            runEstimation(blocks, generator);
            plainRun(plain, plainTable);
            ASSERT_EQ(blocks.trace, plain.trace) << "run of " << n << ", " << takingName(taking);
            EXPECT_EQ(blocks.placesMissed, 0) << "run of " << n;
            if (taking == Taking::inPlace && n >= 2) {
                EXPECT_GT(blocks.placesUsed, 0) << "run of " << n;
            }
        }
        ASSERT_EQ(generator.table(), plainTable) << "after the run of " << n;
    }
}

struct NestedCase {
    const char *name;
    const char *outer;
    const char *inner;
    std::vector<int> nestAtPasses;
};

class NestedRuns : public testing::TestWithParam<NestedCase> {};

// A pass that starts a run of its own: the nested run must see the table as the outer run
// left it at that very point, and the outer run must go on from what the nested run left.
TEST_P(NestedRuns, MatchThePlainRun)
{
    const NestedCase &c = GetParam();
    UniformGenerator generator = wornGenerator();
    ShuffleTable plainTable = generator.table();

    auto nestAt = [&](TraceWindow &window, auto startNested) {
        window.onEventPass = [&window, &c, startNested](int pass) {
            for (int at : c.nestAtPasses) {
                if (pass == at) {
                    const std::string outerCount = window.countText;
                    window.countText = c.inner;
                    startNested();
                    window.countText = outerCount;
                }
            }
        };
    };
    for (Taking taking : {Taking::pointByPoint, Taking::inPlace}) {
        SCOPED_TRACE(takingName(taking));
        TraceWindow blocks(c.outer);
        TraceWindow plain(c.outer);
        blocks.taking = taking;
        nestAt(blocks, [&] { runEstimation(blocks, generator); });
        nestAt(plain, [&] { plainRun(plain, plainTable); });
        runEstimation(blocks, generator);
        plainRun(plain, plainTable);
        EXPECT_EQ(blocks.trace, plain.trace);
        EXPECT_EQ(blocks.placesMissed, 0);
        EXPECT_EQ(generator.table(), plainTable);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, NestedRuns,
    testing::Values(NestedCase{"at_the_first_pass", "1000", "1000", {1}},
                    NestedCase{"at_the_second_and_the_last", "1000", "250", {2, 10}},
                    NestedCase{"one_point_inside_at_many", "5000", "1", {1, 3, 4, 17, 50}},
                    NestedCase{"nested_in_nested", "2000", "301", {1, 2, 5, 6}},
                    NestedCase{"last_pass_of_an_uneven_run", "1234", "77", {13}}),
    [](const auto &info) { return std::string(info.param.name); });

class WindowError : public testing::TestWithParam<Taking> {};

TEST_P(WindowError, LeavesTheGeneratorAsThePlainRunLeavesIt)
{
    for (std::int64_t failAt : {1, 2, 101, 150, 201, 1000}) {
        UniformGenerator generator = wornGenerator();
        ShuffleTable plainTable = generator.table();
        TraceWindow blocks("1000");
        TraceWindow plain("1000");
        blocks.taking = GetParam();
        blocks.failAtPoint = plain.failAtPoint = failAt;
        EXPECT_THROW(runEstimation(blocks, generator), Exception);
        EXPECT_THROW(plainRun(plain, plainTable), Exception);
        ASSERT_EQ(blocks.trace, plain.trace) << "failing at point " << failAt;
        ASSERT_EQ(generator.table(), plainTable) << "failing at point " << failAt;

        // And the next run goes on from there alike.
        TraceWindow nextBlocks("500");
        TraceWindow nextPlain("500");
        runEstimation(nextBlocks, generator);
        plainRun(nextPlain, plainTable);
        ASSERT_EQ(nextBlocks.trace, nextPlain.trace) << "after failing at point " << failAt;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowError,
                         testing::Values(Taking::pointByPoint, Taking::inBlocks, Taking::inPlace),
                         [](const auto &info) { return std::string(takingName(info.param)); });

TEST(CountInside, CountsWhatTheWindowRunShows)
{
    UniformGenerator counted = wornGenerator();
    UniformGenerator shown = counted;
    for (std::int32_t n : {1, 100, 101, 1000, 77777, 1000000}) {
        TraceWindow window(std::to_string(n));
        runEstimation(window, shown);
        const InsideCount count = countInside(counted, n);
        EXPECT_EQ(count.points, n);
        EXPECT_EQ(std::string(insideCountPrefix) + std::to_string(count.inside),
                  window.lastCountLine);
        ASSERT_EQ(counted, shown) << "after a run of " << n;
    }
}

TEST(CountInside, StopsAtTheNextBlockOnceAsked)
{
    std::atomic<bool> stop{true};
    UniformGenerator generator;
    // Set before the start: the first block (point 0) is drawn, then it stops.
    const InsideCount count = countInside(generator, 1000000, &stop);
    EXPECT_EQ(count.points, 1);
    // The state is that of the points drawn: one more point continues like a fresh run of one.
    UniformGenerator expected;
    countInside(expected, 1);
    EXPECT_EQ(generator, expected);

    std::atomic<bool> never{false};
    EXPECT_EQ(countInside(generator, 12345, &never).points, 12345);
}

TEST(CountInside, RefusesCountsBelowOne)
{
    UniformGenerator generator = wornGenerator();
    const UniformGenerator before = generator;
    for (std::int32_t n : {0, -1, INT32_MIN})
        EXPECT_THROW(countInside(generator, n), Exception) << n;
    EXPECT_EQ(generator, before);
}

} // namespace

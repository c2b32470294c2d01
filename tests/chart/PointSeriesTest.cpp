#include "AddressSpaceLimit.h"
#include "Exception.h"
#include "MemoryGuard.h"
#include "model/TPointSeries.h"
#include "store/PointStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Point {
    float x;
    float y;
    TColor colour;
    std::string label;
    bool operator<(const Point &o) const
    {
        return std::tie(x, y, colour, label) < std::tie(o.x, o.y, o.colour, o.label);
    }
    bool operator==(const Point &o) const = default;
};

std::vector<Point> contents(const TPointSeries &series)
{
    std::vector<Point> points;
    for (int i = 0; i < series.Count(); ++i)
        points.push_back({static_cast<float>(series.XValue(i)),
                          static_cast<float>(series.YValue(i)), series.ValueColor(i),
                          series.Label(i)});
    return points;
}

// Checks that the series shows exactly the points added, in ascending x.
void expectHolds(const TPointSeries &series, std::vector<Point> added)
{
    std::vector<Point> seen = contents(series);
    ASSERT_EQ(seen.size(), added.size());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(),
                               [](const Point &a, const Point &b) { return a.x < b.x; }));
    std::sort(seen.begin(), seen.end());
    std::sort(added.begin(), added.end());
    EXPECT_TRUE(seen == added);
}

TEST(PointSeries, CountsAndClears)
{
    TPointSeries series(nullptr);
    EXPECT_EQ(series.Count(), 0);
    series.AddXY(0.5, 0.25, "", clRed);
    series.AddXY(-0.5, 0.75, "", clBlue);
    EXPECT_EQ(series.Count(), 2);
    series.Clear();
    EXPECT_EQ(series.Count(), 0);
    EXPECT_THROW(series.XValue(0), Exception);
    series.AddXY(1, 1, "", clRed);
    EXPECT_EQ(series.Count(), 1);
    EXPECT_EQ(series.XValue(0), 1.0);
}

TEST(PointSeries, StandsInAscendingXWithColoursAndLabelsKept)
{
    TPointSeries series(nullptr);
    const std::vector<Point> added = {
        {0.75f, 0.1f, clRed, ""},  {-0.25f, 0.2f, clBlue, "b"}, {0.5f, 0.3f, clGreen, ""},
        {-1.0f, 0.4f, clRed, "d"}, {0.0f, 0.5f, clBlack, ""},   {0.5f, 0.6f, clBlue, "f"},
    };
    for (const Point &p : added)
        series.AddXY(p.x, p.y, p.label, p.colour);
    expectHolds(series, added);
    EXPECT_EQ(series.XValue(0), -1.0);
    EXPECT_EQ(series.YValue(0), static_cast<double>(0.4f));
    EXPECT_EQ(series.Label(0), "d");
    EXPECT_EQ(series.ValueColor(0), clRed);
    EXPECT_EQ(series.XValue(5), 0.75);
}

TEST(PointSeries, KeepsPointsWithEqualXSideBySide)
{
    TPointSeries series(nullptr);
    std::vector<Point> added;
    for (int i = 0; i < 50; ++i) {
        const float x = static_cast<float>(i % 5) / 4.0f;
        added.push_back({x, static_cast<float>(i), i % 2 ? clRed : clBlue, ""});
        series.AddXY(added.back().x, added.back().y, "", added.back().colour);
    }
    expectHolds(series, added);
    // Ten points of each x, none merged or dropped, each run unbroken.
    for (int group = 0; group < 5; ++group)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(series.XValue(group * 10 + i), group / 4.0);
}

TEST(PointSeries, AddXYTellsThePlaceThePointTook)
{
    TPointSeries series(nullptr);
    EXPECT_EQ(static_cast<int>(series.AddXY(0.5, 0, "", clRed)), 0);
    EXPECT_EQ(static_cast<int>(series.AddXY(0.9, 0, "", clRed)), 1);
    EXPECT_EQ(static_cast<int>(series.AddXY(0.1, 0, "", clBlue)), 0);
    const int place = series.AddXY(0.7, 42, "here", clGreen);
    EXPECT_EQ(place, 2);
    EXPECT_EQ(series.YValue(place), 42.0);
    EXPECT_EQ(series.Label(place), "here");
    const int equal = series.AddXY(0.5, 7, "", clBlack);
    EXPECT_EQ(series.XValue(equal), 0.5);
    EXPECT_EQ(series.YValue(equal), 7.0);
    EXPECT_EQ(series.ValueColor(equal), clBlack);

    // A place read after the series was cleared names no point.
    const AddedPoint stale = series.AddXY(0.3, 0, "", clRed);
    series.Clear();
    series.AddXY(0.3, 0, "", clRed);
    EXPECT_EQ(static_cast<int>(stale), -1);
}

TEST(PointSeries, KeepsCoordinatesAsTheSinglesTheyAre)
{
    TPointSeries series(nullptr);
    const float x = -0.16800129f;
    const float y = 0.99999976f;
    series.AddXY(x, y, "", clRed);
    EXPECT_EQ(series.XValue(0), static_cast<double>(x));
    EXPECT_EQ(series.YValue(0), static_cast<double>(y));
}

TEST(PointSeries, RefusesCoordinatesItCannotKeepAndHoldsWhatItHeld)
{
    TPointSeries series(nullptr);
    series.AddXY(1, 2, "", clRed);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [x, y] : {std::pair{nan, 0.0}, {0.0, nan}, {inf, 0.0}, {0.0, -inf}, {1e39, 0.0}}) {
        EXPECT_THROW(series.AddXY(x, y, "", clRed), Exception);
        EXPECT_EQ(series.Count(), 1);
    }
    EXPECT_EQ(series.XValue(0), 1.0);
}

// The points in the order they are stored, with their colours.
std::vector<Point> storedContents(const TPointSeries &series)
{
    std::vector<Point> points;
    series.storedPoints().forEachRun(
        0, series.Count(),
        [&](const StoredPoint *begin, const StoredPoint *end, PackedAttributes attributes) {
            for (const StoredPoint *p = begin; p != end; ++p)
                points.push_back({p->x, p->y, series.attributeColour(attributes.next()), ""});
        });
    return points;
}

// Points handed over in blocks are the points added one by one, stored alike and read alike:
// blocks that end before, at and after a group of 64 points and a chunk's end, colours new
// to the series inside a block (the second and third widen the colours' bits; one is the
// series' own colour), and points in ascending x up to one inside a block near the chunk's
// end: the short tail after it is merged into the ordered points before, which must be all
// the points before it and no more.
TEST(PointSeries, PointsAddedInBlocksAreThePointsAddedOneByOne)
{
    const int count = PointStore::chunkPoints + 1000;
    const int ascending = PointStore::chunkPoints - 3;
    std::vector<float> coordinates;
    std::vector<TColor> colours;
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        coordinates.push_back(i < ascending ? static_cast<float>(i) / count
                                            : static_cast<float>(random() % 20000) / 10000.0f - 1);
        coordinates.push_back(static_cast<float>(i));
        colours.push_back(i < 20 ? clRed : random() % 2 ? clRed : clBlue);
    }
    colours[300] = clGreen;
    colours[PointStore::chunkPoints - 1] = TPointSeries::clDefault;
    colours[PointStore::chunkPoints + 500] = clGreen;

    TPointSeries oneByOne(nullptr);
    for (int i = 0; i < count; ++i)
        oneByOne.AddXY(coordinates[2 * i], coordinates[2 * i + 1], "", colours[i]);
    const std::vector<Point> stored = storedContents(oneByOne);
    const std::vector<Point> read = contents(oneByOne);

    for (const int block : {1, 37, 63, 64, 65, 100, 256, 257, 4099}) {
        SCOPED_TRACE(block);
        TPointSeries series(nullptr);
        for (int first = 0; first < count; first += block) {
            const int length = std::min(block, count - first);
            int added = 0;
            series.addPoints(coordinates.data() + 2 * first, colours.data() + first, length, added);
            ASSERT_EQ(added, length) << "at " << first;
        }
        ASSERT_EQ(series.Count(), count);
        EXPECT_EQ(series.attributeCount(), oneByOne.attributeCount());
        EXPECT_EQ(series.countWithColour(clGreen), 2);
        EXPECT_TRUE(storedContents(series) == stored);
        EXPECT_TRUE(contents(series) == read);
    }
}

// Flags from .. from + count - 1 as bits, the first one's bit 0 of the first word.
std::vector<std::uint64_t> flagBits(const std::vector<char> &flags, int from, int count)
{
    std::vector<std::uint64_t> bits(static_cast<std::size_t>(count + 63) / 64);
    for (int i = 0; i < count; ++i) {
        if (flags[static_cast<std::size_t>(from + i)] != 0)
            bits[static_cast<std::size_t>(i) / 64] |= std::uint64_t(1) << (i % 64);
    }
    return bits;
}

// Two colours' points handed over a block at a time by flag (now and then a block one by one
// between), or written where the series offered room for them, are the points added one by one. Room is offered exactly where the
// chunk holds the whole block; the first blocks bring both colours to the series, and later
// ones cross the first chunk's end.
TEST(PointSeries, PointsAddedByFlagOrInPlaceAreThePointsAddedOneByOne)
{
    const int count = PointStore::chunkPoints + 1000;
    std::vector<float> coordinates;
    std::vector<char> flags;
    std::mt19937 random(11);
    for (int i = 0; i < count; ++i) {
        coordinates.push_back(static_cast<float>(random() % 20000) / 10000.0f - 1);
        coordinates.push_back(static_cast<float>(i));
        flags.push_back(i < 3 ? 0 : static_cast<char>(random() % 2));
    }
    const auto colourOf = [&](int i) { return flags[i] != 0 ? clRed : clBlue; };
    TPointSeries oneByOne(nullptr);
    for (int i = 0; i < count; ++i)
        oneByOne.AddXY(coordinates[2 * i], coordinates[2 * i + 1], "", colourOf(i));
    const std::vector<Point> stored = storedContents(oneByOne);

    enum class Way { colourInPlace, flags, flagsInPlace };
    for (const Way way : {Way::colourInPlace, Way::flags, Way::flagsInPlace}) {
        for (const int block : {1, 63, 64, 65, 100, 257, 4099}) {
            SCOPED_TRACE(testing::Message()
                         << "way " << static_cast<int>(way) << ", block " << block);
            TPointSeries series(nullptr);
            for (int first = 0; first < count; first += block) {
                const int length = std::min(block, count - first);
                const float *from = coordinates.data() + 2 * first;
                if (way != Way::flags) {
                    const int held = series.Count() % PointStore::chunkPoints;
                    const bool fits = held != 0 && PointStore::chunkPoints - held >= length;
                    float *place = series.placeForPoints(length);
                    ASSERT_EQ(place != nullptr, fits) << "at " << first;
                    if (place != nullptr) {
                        std::copy(from, from + 2 * length, place);
                        from = place;
                    }
                }
                int added = 0;
                if (way == Way::flags && first / block % 7 == 3) {
                    // Now and then one by one, so that points come both ways into one group.
                    for (; added < length; ++added)
                        series.AddXY(from[2 * added], from[2 * added + 1], "",
                                     colourOf(first + added));
                } else if (way == Way::colourInPlace) {
                    std::vector<TColor> colours;
                    for (int i = 0; i < length; ++i)
                        colours.push_back(colourOf(first + i));
                    series.addPoints(from, colours.data(), length, added);
                } else {
                    const std::vector<std::uint64_t> bits = flagBits(flags, first, length);
                    series.addPointsChoosing(from, bits.data(), clRed, clBlue, length, added);
                }
                ASSERT_EQ(added, length) << "at " << first;
            }
            ASSERT_EQ(series.Count(), count);
            EXPECT_TRUE(storedContents(series) == stored);
            EXPECT_EQ(series.countWithColour(clRed), oneByOne.countWithColour(clRed));
        }
    }
}

// A point refused inside a block stops it there: the call raises what AddXY raises for it,
// with `added` at it and the series holding the points before it; the block can go on after it.
TEST(PointSeries, APointRefusedInABlockStopsItThere)
{
    std::vector<float> coordinates;
    std::vector<TColor> colours;
    for (int i = 0; i < 600; ++i) {
        coordinates.push_back(static_cast<float>(i));
        coordinates.push_back(0);
        colours.push_back(i % 3 ? clRed : clBlue);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each call takes the points from `added` on, 256 at a time: the last refused point lies
    // in the second stretch of its call.
    coordinates[2 * 37] = nan;
    coordinates[2 * 100 + 1] = -inf;
    coordinates[2 * 367] = inf;
    // Finite, though their sum is not: kept.
    const float largest = std::numeric_limits<float>::max();
    coordinates[2 * 500 + 1] = coordinates[2 * 501 + 1] = largest;
    const auto addXYMessage = [](float x, float y) {
        TPointSeries other(nullptr);
        try {
            other.AddXY(x, y, "", clRed);
        } catch (const Exception &e) {
            return e.Message();
        }
        return std::string("no error");
    };

    // By colour, and by a flag for red.
    std::vector<char> isRed;
    for (const TColor colour : colours)
        isRed.push_back(colour == clRed);
    const std::vector<std::uint64_t> red = flagBits(isRed, 0, 600);
    for (const bool byFlag : {false, true}) {
        SCOPED_TRACE(byFlag ? "by flag" : "by colour");
        const auto add = [&](TPointSeries &series, int &added) {
            if (byFlag)
                series.addPointsChoosing(coordinates.data(), red.data(), clRed, clBlue, 600, added);
            else
                series.addPoints(coordinates.data(), colours.data(), 600, added);
        };
        TPointSeries series(nullptr);
        // Colours met before, so that the blocks take the quick way up to the refused point.
        series.AddXY(-1, 0, "", clRed);
        series.AddXY(-2, 0, "", clBlue);
        int added = 0;
        int refusedBefore = 0;
        for (const int refused : {37, 100, 367}) {
            SCOPED_TRACE(refused);
            std::string message = "no error";
            try {
                add(series, added);
            } catch (const Exception &e) {
                message = e.Message();
            }
            EXPECT_EQ(added, refused);
            EXPECT_EQ(message,
                      addXYMessage(coordinates[2 * refused], coordinates[2 * refused + 1]));
            EXPECT_EQ(series.Count(), 2 + refused - refusedBefore);
            ++refusedBefore;
            ++added;
        }
        add(series, added);
        EXPECT_EQ(added, 600);
        ASSERT_EQ(series.Count(), 2 + 597);
        EXPECT_EQ(series.XValue(series.Count() - 1), 599.0);
        EXPECT_EQ(series.ValueColor(series.Count() - 1), clRed);
        EXPECT_EQ(series.ValueColor(2 + 1), clRed);
        EXPECT_EQ(series.ValueColor(2 + 3), clBlue);
        EXPECT_EQ(series.XValue(2 + 37), 38.0);
        EXPECT_EQ(series.YValue(2 + 497), largest);
        EXPECT_EQ(series.YValue(2 + 498), largest);
    }
}

TEST(PointSeries, DefaultColourIsTheSeriesColour)
{
    TPointSeries series(nullptr);
    series.AddXY(0, 0, "", TPointSeries::clDefault);
    EXPECT_EQ(series.ValueColor(0), clRed);
    series.SetSeriesColor(clGreen);
    EXPECT_EQ(series.ValueColor(0), clGreen);
}

TEST(PointSeries, CountsThePointsOfAColourAcrossChunksAndLabels)
{
    TPointSeries series(nullptr);
    // Past one chunk, with a labelled point and points of the series' own colour among them.
    const int count = PointStore::chunkPoints + 1000;
    int red = 0;
    for (int i = 0; i < count; ++i) {
        const TColor colour = i % 3 == 0 ? clRed : i % 3 == 1 ? clBlue : TPointSeries::clDefault;
        red += colour != clBlue;
        series.AddXY(count - i, i, i == 5 ? "labelled" : "", colour);
    }
    EXPECT_EQ(series.countWithColour(clRed), red);
    EXPECT_EQ(series.countWithColour(clBlue), count - red);
    EXPECT_EQ(series.countWithColour(clGreen), 0);
    series.SetSeriesColor(clGreen);
    EXPECT_EQ(series.countWithColour(clGreen), count / 3);
    series.Clear();
    EXPECT_EQ(series.countWithColour(clRed), 0);
}

// One colour stores no colour numbers and two store a bit a point, counted a word at a time:
// past a chunk and into a word filled only in part.
TEST(PointSeries, CountsThePointsOfAColourWhenOneOrTwoColoursArePacked)
{
    for (const bool twoColours : {false, true}) {
        SCOPED_TRACE(twoColours ? "two colours" : "one colour");
        TPointSeries series(nullptr);
        const int count = PointStore::chunkPoints + 1037;
        int red = 0;
        for (int i = 0; i < count; ++i) {
            const bool isRed = !twoColours || (i * 7919) % 5 < 2;
            red += isRed;
            series.AddXY(i, -i, "", isRed ? clRed : clBlue);
        }
        EXPECT_EQ(series.countWithColour(clRed), red);
        EXPECT_EQ(series.countWithColour(clBlue), count - red);
        EXPECT_EQ(series.countWithColour(clGreen), 0);
    }
}

TEST(PointSeries, IndexOutOfRangeRaises)
{
    TPointSeries series(nullptr);
    series.AddXY(0, 0, "", clRed);
    EXPECT_THROW(series.XValue(1), Exception);
    EXPECT_THROW(series.YValue(-1), Exception);
    EXPECT_THROW(series.ValueColor(1), Exception);
    EXPECT_THROW(series.Label(1), Exception);
}

// Many points over many chunks, read in order, then more added and read again: the second
// read merges a short unordered tail into the ordered points.
TEST(PointSeries, OrdersManyPointsLazily)
{
    TPointSeries series(nullptr);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::vector<Point> added;
    auto add = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const Point p{coordinate(random), coordinate(random), i % 3 ? clRed : clBlue,
                          i % 1000 ? "" : "mark"};
            added.push_back(p);
            series.AddXY(p.x, p.y, p.label, p.colour);
        }
    };
    add(PointStore::chunkPoints + 123);
    expectHolds(series, added);
    add(PointStore::chunkPoints / 8);
    expectHolds(series, added);
    // A long tail again: sorted as a whole.
    add(2 * PointStore::chunkPoints);
    expectHolds(series, added);
}

TEST(PointSeries, PointsArrivingInOrderStayOrdered)
{
    TPointSeries series(nullptr);
    for (int i = 0; i < 1000; ++i)
        series.AddXY(i, -i, "", clRed);
    EXPECT_TRUE(series.storedPoints().isOrdered());
    EXPECT_EQ(series.YValue(999), -999.0);
}

class MemoryBudget : public ::testing::Test {
protected:
    // Chunks pooled by earlier series would count as room already taken.
    void SetUp() override { PointStore::releasePool(); }
    void TearDown() override { TPointSeries::setMemoryBudget(0); }
};

TEST_F(MemoryBudget, RunningOutRaisesAndKeepsTheSeriesUsable)
{
    // Room for three chunks of points of two colours and a block for colours and labels.
    const std::size_t budget = MemoryGuard::heldBytes() +
        3 * (PointStore::chunkBytes + PointStore::attributeBytes(1)) + (std::size_t(1) << 20);
    TPointSeries::setMemoryBudget(budget);
    EXPECT_EQ(TPointSeries::memoryBudget(), budget);

    TPointSeries series(nullptr);
    int added = 0;
    std::string message;
    try {
        for (; added < 10 * PointStore::chunkPoints; ++added)
            series.AddXY(added * 1e-6, 0.5, "", added % 2 ? clRed : clBlue);
    } catch (const Exception &e) {
        message = e.Message();
    }
    EXPECT_EQ(added, 3 * PointStore::chunkPoints);
    EXPECT_EQ(message,
              "Not enough memory for " + std::to_string(3 * PointStore::chunkPoints + 1) +
                  " points");
    EXPECT_EQ(series.Count(), added);
    EXPECT_LE(MemoryGuard::heldBytes(), budget);
    // What it held before is all there, in order.
    EXPECT_EQ(series.XValue(added - 1),
              static_cast<double>(static_cast<float>((added - 1) * 1e-6)));
    EXPECT_EQ(series.ValueColor(added - 1), (added - 1) % 2 ? clRed : clBlue);

    // After a clear the memory is back and the series works as before.
    series.Clear();
    for (int i = 0; i < 1000; ++i)
        series.AddXY(-i, i, "", clGreen);
    EXPECT_EQ(series.Count(), 1000);
    EXPECT_EQ(series.XValue(0), -999.0);

    // With the budget lifted it grows past where it stopped.
    TPointSeries::setMemoryBudget(0);
    for (int i = 0; i < 4 * PointStore::chunkPoints; ++i)
        series.AddXY(i, 0, "", clGreen);
    EXPECT_EQ(series.Count(), 1000 + 4 * PointStore::chunkPoints);
}

// A point of a new colour that finds no room to widen the stored colour numbers is refused,
// and so is the next point of that colour: it must not slip in as a colour already stored.
TEST_F(MemoryBudget, ANewColourWithoutRoomIsRefusedEveryTime)
{
    TPointSeries series(nullptr);
    series.AddXY(0, 0, "", clRed);
    TPointSeries::setMemoryBudget(MemoryGuard::heldBytes() + 1024);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(series.AddXY(1, 1, "", clBlue), Exception) << attempt;
        EXPECT_EQ(series.Count(), 1);
    }
    TPointSeries::setMemoryBudget(0);
    series.AddXY(1, 1, "", clBlue);
    series.AddXY(2, 2, "", clRed);
    ASSERT_EQ(series.Count(), 3);
    EXPECT_EQ(series.ValueColor(0), clRed);
    EXPECT_EQ(series.ValueColor(1), clBlue);
    EXPECT_EQ(series.ValueColor(2), clRed);
}

// Blocks that run out of memory stop at the very point that AddXY one by one stops at, with
// the same error, and the series keeps every point before it.
TEST_F(MemoryBudget, BlocksRunningOutStopWhereOneByOneStops)
{
    const std::size_t budget = MemoryGuard::heldBytes() +
        2 * (PointStore::chunkBytes + PointStore::attributeBytes(1)) + (std::size_t(1) << 20);
    TPointSeries::setMemoryBudget(budget);
    const int block = 100;
    std::vector<float> coordinates;
    std::vector<TColor> colours;
    for (int i = 0; i < block; ++i) {
        coordinates.push_back(static_cast<float>(i));
        coordinates.push_back(0.5f);
        colours.push_back(i % 3 ? clRed : clBlue);
    }
    TPointSeries series(nullptr);
    int blocks = 0;
    int added = 0;
    std::string message;
    try {
        for (; blocks < 4 * PointStore::chunkPoints / block; ++blocks) {
            added = 0;
            series.addPoints(coordinates.data(), colours.data(), block, added);
        }
    } catch (const Exception &e) {
        message = e.Message();
    }
    const int stop = 2 * PointStore::chunkPoints;
    EXPECT_EQ(blocks * block + added, stop);
    EXPECT_EQ(message, "Not enough memory for " + std::to_string(stop + 1) + " points");
    EXPECT_EQ(series.Count(), stop);
    EXPECT_LE(MemoryGuard::heldBytes(), budget);
    EXPECT_EQ(series.countWithColour(clBlue), (stop / block) * 34 + (stop % block + 2) / 3);
}

TEST_F(MemoryBudget, IsSharedByAllSeries)
{
    TPointSeries::setMemoryBudget(MemoryGuard::heldBytes() + PointStore::chunkBytes +
                                  (std::size_t(2) << 20));
    TPointSeries first(nullptr);
    TPointSeries second(nullptr);
    for (int i = 0; i < PointStore::chunkPoints; ++i)
        first.AddXY(i, 0, "", clRed);
    EXPECT_THROW(second.AddXY(0, 0, "", clRed), Exception);
    EXPECT_EQ(second.Count(), 0);
    first.Clear();
    EXPECT_NO_THROW(second.AddXY(0, 0, "", clRed));
}

TEST_F(MemoryBudget, LabelsCountAgainstTheBudget)
{
    TPointSeries::setMemoryBudget(MemoryGuard::heldBytes() + PointStore::chunkBytes +
                                  (std::size_t(1) << 20));
    TPointSeries series(nullptr);
    const std::string label(200, 'x');
    bool raised = false;
    int added = 0;
    try {
        for (; added < PointStore::chunkPoints; ++added)
            series.AddXY(added, 0, label + std::to_string(added), clRed);
    } catch (const Exception &e) {
        raised = true;
        EXPECT_EQ(e.Message(), "Not enough memory for " + std::to_string(added + 1) + " points");
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(series.Count(), added);
    EXPECT_EQ(series.Label(added - 1), label + std::to_string(added - 1));
}

// The room for a count is checked before anything changes: what the series holds now counts as
// given back, since a run clears it first.
TEST_F(MemoryBudget, RoomForACountIsCheckedWithoutChangingAnything)
{
    TPointSeries series(nullptr);
    for (int i = 0; i < 1000; ++i)
        series.AddXY(i, 0, "", i % 2 ? clRed : clBlue);
    const std::size_t held = MemoryGuard::heldBytes();
    // Room for what the series holds and for as much again, but not for a chunk more.
    TPointSeries::setMemoryBudget(held + PointStore::chunkBytes + PointStore::attributeBytes(1));

    EXPECT_NO_THROW(series.checkRoomFor(1));
    EXPECT_NO_THROW(series.checkRoomFor(PointStore::chunkPoints));
    std::string message;
    try {
        series.checkRoomFor(3 * PointStore::chunkPoints);
    } catch (const Exception &e) {
        message = e.Message();
    }
    EXPECT_EQ(message,
              "Not enough memory for " + std::to_string(3 * PointStore::chunkPoints) + " points");
    try {
        series.checkRoomFor(std::numeric_limits<int>::max());
        ADD_FAILURE() << "room for the most points a series holds";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Not enough memory for 2147483647 points");
    }
    EXPECT_EQ(series.Count(), 1000);
    EXPECT_EQ(MemoryGuard::heldBytes(), held);
    EXPECT_EQ(series.XValue(999), 999.0);
    EXPECT_EQ(series.ValueColor(999), clRed);

    // Without a budget, only the machine limits: the most points a series holds, at 8.125
    // bytes each, take 17.5 GB.
    TPointSeries::setMemoryBudget(0);
    const auto headroom = MemoryGuard::machineHeadroom();
    ASSERT_TRUE(headroom.has_value());
    const std::size_t most = PointStore::bytesFor(std::numeric_limits<int>::max(), 1);
    if (*headroom > most + (std::size_t(64) << 20)) {
        EXPECT_NO_THROW(series.checkRoomFor(std::numeric_limits<int>::max()));
    } else if (*headroom + series.storedPoints().bytes() < most) {
        EXPECT_THROW(series.checkRoomFor(std::numeric_limits<int>::max()), Exception);
    }
}

// Ordering makes every chunk as wide as the widest; without the memory for that, the read
// raises the memory error and the points stay as they were.
TEST_F(MemoryBudget, ReadThatCannotOrderRaisesTheMemoryError)
{
    // One chunk made ready, taken by the second chunk: none is left to give way.
    PointStore::setChunksAhead(1);
    TPointSeries series(nullptr);
    // A first chunk of one colour takes no bits for it; the second needs one.
    for (int i = 0; i < PointStore::chunkPoints; ++i)
        series.AddXY(-i, 0, "", clRed);
    for (int i = 0; i < 10; ++i)
        series.AddXY(i, 1, "", i % 2 ? clRed : clBlue);
    series.AddXY(-0.5, 2, "", clBlue);
    TPointSeries::setMemoryBudget(MemoryGuard::heldBytes() + 1024);
    try {
        (void)series.XValue(0);
        ADD_FAILURE() << "ordered without the memory for it";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  "Not enough memory for " + std::to_string(PointStore::chunkPoints + 11) +
                      " points");
    }
    EXPECT_FALSE(series.storedPoints().isOrdered());
    EXPECT_EQ(series.Count(), PointStore::chunkPoints + 11);

    TPointSeries::setMemoryBudget(0);
    EXPECT_EQ(series.XValue(0), -(PointStore::chunkPoints - 1.0));
    EXPECT_EQ(series.ValueColor(0), clRed);
    EXPECT_EQ(series.XValue(PointStore::chunkPoints - 1), -0.5);
    EXPECT_EQ(series.ValueColor(PointStore::chunkPoints - 1), clBlue);
    EXPECT_EQ(series.ValueColor(PointStore::chunkPoints + 10), clRed);
}

// Under a limit on the address space (ulimit -v) a count the series accepts before the run all
// goes in: its chunks cost the address space they are booked for, not twice that, and the
// threads that bring their pages in take little of it. Sanitizers map shadow memory past any
// such limit: not there.
TEST(PointSeries, ACountAcceptedUnderAnAddressSpaceLimitIsAllKept)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps terabytes of shadow memory, past any such limit";
#else
    PointStore::releasePool();
    // Room for 128 MiB of points beyond the guard's reserve, which is 256 MiB at least.
    AddressSpaceLimit limit(std::size_t(384) << 20);
    if (!limit.set())
        GTEST_SKIP() << "the address space is limited more tightly already";

    // The most points in whole chunks the series accepts up front, as the window checks a count.
    TPointSeries series(nullptr);
    int count = 0;
    const auto accepted = [&series](int points) {
        try {
            series.checkRoomFor(points);
            return true;
        } catch (const Exception &) {
            return false;
        }
    };
    while (accepted(count + PointStore::chunkPoints))
        count += PointStore::chunkPoints;
    // Added as a run adds them, of two colours, a block at a time.
    constexpr int block = 1 << 16;
    std::vector<float> coordinates(2 * block, 0.5f);
    std::vector<std::uint64_t> flags(block / 64, 0x5555555555555555u);
    bool kept = true;
    try {
        for (int added = 0; added < count; added += block) {
            int taken = 0;
            series.addPointsChoosing(coordinates.data(), flags.data(), clRed, clBlue,
                                     std::min(block, count - added), taken);
        }
    } catch (const Exception &) {
        kept = false;
    }
    const int keptCount = series.Count();
    series.Clear();
    PointStore::releasePool();
    limit.lift();

    EXPECT_GE(count, 32 * PointStore::chunkPoints);
    EXPECT_TRUE(kept) << keptCount << " of " << count << " points kept";
    EXPECT_EQ(keptCount, count);
#endif
}

} // namespace

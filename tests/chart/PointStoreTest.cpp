// How a point series packs its points' colours, from one colour to 70,000: what the points
// take and what reads in stored order and by index see.
#include "store/PointStore.h"
#include "MemoryGuard.h"
#include "MixedColours.h"
#include "model/TPointSeries.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Added {
    float x;
    float y;
    TColor colour;
    bool operator<(const Added &o) const
    {
        return std::tie(x, y, colour) < std::tie(o.x, o.y, o.colour);
    }
    bool operator==(const Added &o) const = default;
};

class Packing : public ::testing::TestWithParam<int> {};

TEST_P(Packing, KeepsEveryColourInEveryReadAtTheBitsItNeeds)
{
    const int colours = GetParam();
    const int count = 2 * PointStore::chunkPoints + 777;
    TPointSeries series(nullptr);
    std::vector<Added> added;
    added.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // x runs down and up again, so that ordering moves points between chunks.
        const float x = static_cast<float>(std::int64_t(i) * 7919 % 100003) / 1000.0f;
        added.push_back({x, static_cast<float>(i), colourNumber(colourOf(i, colours, count))});
        series.AddXY(added.back().x, added.back().y, "", added.back().colour);
    }
    ASSERT_EQ(series.Count(), count);
    ASSERT_EQ(series.attributeCount(), static_cast<std::size_t>(colours));

    // Stored order, point by point and run by run.
    const PointStore &store = series.storedPoints();
    int position = 0;
    int wrong = 0;
    store.forEachRun(0, count,
                     [&](const StoredPoint *begin, const StoredPoint *end, PackedAttributes runs) {
                         for (const StoredPoint *p = begin; p != end; ++p, ++position) {
                             const std::uint32_t attribute = runs.next();
                             const Added &a = added[static_cast<std::size_t>(position)];
                             wrong += p->x != a.x || p->y != a.y ||
                                 series.attributeColour(attribute) != a.colour ||
                                 attribute != store.attribute(position);
                         }
                     });
    EXPECT_EQ(position, count);
    EXPECT_EQ(wrong, 0);

    // Eight bytes a point and the bits the colours need; the chunks that started narrower
    // than the last may take less until the points are ordered. Chunks made ready ahead (as
    // many as the machine's spare cores allow) come on top.
    const unsigned width = PointStore::widthFor(static_cast<std::uint32_t>(colours - 1));
    const std::size_t chunks = 3;
    const std::size_t ahead =
        static_cast<std::size_t>(store.readyChunks()) * PointStore::chunkBytes;
    EXPECT_LE(store.bytes(),
              chunks * (PointStore::chunkBytes + PointStore::attributeBytes(width)) + ahead);

    // Index reads: ascending x, the same points with their colours.
    std::vector<Added> seen;
    seen.reserve(added.size());
    for (int i = 0; i < count; ++i)
        seen.push_back({static_cast<float>(series.XValue(i)), static_cast<float>(series.YValue(i)),
                        series.ValueColor(i)});
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(),
                               [](const Added &a, const Added &b) { return a.x < b.x; }));
    EXPECT_EQ(store.bytes(),
              chunks * (PointStore::chunkBytes + PointStore::attributeBytes(width)) + ahead);
    std::sort(seen.begin(), seen.end());
    std::sort(added.begin(), added.end());
    EXPECT_TRUE(seen == added);

    // Points added after ordering go on from where the packing stands.
    series.AddXY(-1, -1, "", colourNumber(colours - 1));
    series.AddXY(1000, 1, "", colourNumber(0));
    EXPECT_EQ(series.ValueColor(0), colourNumber(colours - 1));
    EXPECT_EQ(series.ValueColor(count + 1), colourNumber(0));
}

INSTANTIATE_TEST_SUITE_P(ColourCounts, Packing, ::testing::Values(1, 2, 3, 255, 256, 70000),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::to_string(info.param) + "Colours";
                         });

TEST(PointStore, WidthIsTheBitsTheLargestAttributeNeeds)
{
    const std::vector<std::pair<std::uint32_t, unsigned>> cases = {
        {0, 0},   {1, 1},      {2, 2},
        {3, 2},   {254, 8},    {255, 8},
        {256, 9}, {69999, 17}, {0xFFFFFFFEu, 32},
    };
    for (const auto &[attribute, width] : cases)
        EXPECT_EQ(PointStore::widthFor(attribute), width) << attribute;
    // The program's two colours: 8.125 bytes a point in whole chunks.
    EXPECT_EQ(PointStore::bytesFor(PointStore::chunkPoints, 1) * 8, PointStore::chunkPoints * 65u);
    EXPECT_EQ(PointStore::bytesFor(1, 1), PointStore::bytesFor(PointStore::chunkPoints, 1));
    EXPECT_EQ(PointStore::bytesFor(0, 1), 0u);
}

// Colours are packed 64 points at a time: a new colour that widens them, a read, or an
// ordering that comes just before, at or after the end of such a group or of a chunk finds
// every colour where it was put.
TEST(PointStore, WideningReadingAndOrderingAtGroupAndChunkEndsKeepEveryColour)
{
    const int ends[] = {1,
                        63,
                        64,
                        65,
                        128,
                        PointStore::readyMark,
                        PointStore::chunkPoints - 1,
                        PointStore::chunkPoints,
                        PointStore::chunkPoints + 64};
    for (const int end : ends) {
        SCOPED_TRACE(end);
        TPointSeries series(nullptr);
        // x ascends but for the first point, so that ordering moves the first to the end.
        std::vector<std::pair<float, TColor>> expected;
        const auto add = [&](int count, TColor colour) {
            for (int i = 0; i < count; ++i) {
                const float x = expected.empty() ? 1e9f : static_cast<float>(expected.size());
                series.AddXY(x, 0, "", colour);
                expected.emplace_back(x, colour);
            }
        };
        const auto wrongInStoredOrder = [&] {
            int wrong = 0;
            std::size_t at = 0;
            series.storedPoints().forEachRun(
                0, series.Count(),
                [&](const StoredPoint *begin, const StoredPoint *stop, PackedAttributes colours) {
                    for (const StoredPoint *p = begin; p != stop; ++p, ++at)
                        wrong += p->x != expected[at].first ||
                            series.attributeColour(colours.next()) != expected[at].second;
                });
            return wrong + (at != expected.size());
        };

        add(end, clRed);
        EXPECT_EQ(wrongInStoredOrder(), 0) << "read at the end";
        add(1, clBlue); // one bit a point from here
        add(end % 64 + 3, clRed);
        add(end - 1, clBlue);
        add(1, clGreen); // two bits
        EXPECT_EQ(wrongInStoredOrder(), 0) << "after widening";

        // Ordered where the adding stands, then added to.
        EXPECT_EQ(series.ValueColor(series.Count() - 1), clRed);
        std::rotate(expected.begin(), expected.begin() + 1, expected.end());
        EXPECT_EQ(wrongInStoredOrder(), 0) << "after ordering";
        add(64, clGreen);
        add(1, clBlack);
        add(1, TColor(0x00FF00FF)); // three bits, past the end of the ordered group
        EXPECT_EQ(wrongInStoredOrder(), 0) << "added after ordering";
        EXPECT_EQ(series.countWithColour(clGreen), 65);
    }
}

// A store holds no more points than its capacity, std::numeric_limits<int>::max() for a
// series: the last chunk's room ends short of the chunk, inside a group of 64 or at its end.
TEST(PointStore, HoldsNoMorePointsThanItsCapacity)
{
    for (const int capacity :
         {1, 100, 3 * 64, PointStore::chunkPoints + 37, 2 * PointStore::chunkPoints}) {
        SCOPED_TRACE(capacity);
        PointStore store(capacity);
        const auto attributeOf = [](int i) { return static_cast<std::uint32_t>(i * 7 % 3); };
        int refused = 0;
        for (int i = 0; i < capacity + 10; ++i) {
            const float x = static_cast<float>(-i);
            if (store.tryAppend(x, 0, attributeOf(i)))
                continue;
            if ((store.hasRoom() ? store.widen(attributeOf(i)) : store.grow(attributeOf(i))) &&
                store.tryAppend(x, 0, attributeOf(i)))
                continue;
            ++refused;
        }
        EXPECT_EQ(store.count(), capacity);
        EXPECT_EQ(refused, 10);
        EXPECT_FALSE(store.hasRoom());
        int wrong = 0;
        int at = 0;
        store.forEachRun(
            0, store.count(),
            [&](const StoredPoint *begin, const StoredPoint *end, PackedAttributes attributes) {
                for (const StoredPoint *p = begin; p != end; ++p, ++at)
                    wrong +=
                        p->x != static_cast<float>(-at) || attributes.next() != attributeOf(at);
            });
        EXPECT_EQ(wrong, 0);
        ASSERT_TRUE(store.order());
        EXPECT_EQ(store.count(), capacity);
        EXPECT_EQ(store.point(0).x, static_cast<float>(1 - capacity));
        EXPECT_EQ(store.attribute(0), attributeOf(capacity - 1));
    }
}

// A run of points appended at once goes as far as the current chunk's room and no further:
// to a chunk's end and to the capacity, inside a group of 64 or at its end; what it left for
// the next chunk follows there, and the store holds what appending one by one would.
TEST(PointStore, AppendingARunStopsWhereTheChunkOrTheCapacityEnds)
{
    const auto attributeOf = [](int i) { return static_cast<std::uint32_t>(i * 7 % 3); };
    for (const int capacity :
         {1, 100, 3 * 64, PointStore::chunkPoints + 37, 2 * PointStore::chunkPoints}) {
        SCOPED_TRACE(capacity);
        const int offered = capacity + 1000;
        std::vector<float> coordinates;
        std::vector<std::uint32_t> attributes;
        for (int i = 0; i < offered; ++i) {
            coordinates.push_back(static_cast<float>(-i));
            coordinates.push_back(static_cast<float>(i));
            attributes.push_back(attributeOf(i));
        }
        PointStore store(capacity);
        int at = 0;
        int chunks = 0;
        while (at < offered) {
            const int run = std::min(offered - at, 1000);
            const int taken =
                store.appendTaken(coordinates.data() + 2 * at, attributes.data() + at, run);
            at += taken;
            if (taken == run)
                continue;
            // Only a chunk's end or the capacity stops a run.
            EXPECT_FALSE(store.hasRoom()) << "at " << at;
            EXPECT_EQ(at % PointStore::chunkPoints == 0 || at == capacity, true) << "at " << at;
            if (!store.grow(2))
                break;
            ++chunks;
        }
        EXPECT_EQ(at, capacity);
        EXPECT_EQ(store.count(), capacity);
        EXPECT_EQ(chunks, (capacity + PointStore::chunkPoints - 1) / PointStore::chunkPoints);
        int wrong = 0;
        int position = 0;
        store.forEachRun(
            0, store.count(),
            [&](const StoredPoint *begin, const StoredPoint *end, PackedAttributes packed) {
                for (const StoredPoint *p = begin; p != end; ++p, ++position)
                    wrong += p->x != static_cast<float>(-position) ||
                        p->y != static_cast<float>(position) ||
                        packed.next() != attributeOf(position);
            });
        EXPECT_EQ(wrong, 0);
        // Descending x: the store knows it is out of order from the second point on.
        EXPECT_EQ(store.isOrdered(), capacity == 1);
        ASSERT_TRUE(store.order());
        EXPECT_EQ(store.point(0).x, static_cast<float>(1 - capacity));
        EXPECT_EQ(store.attribute(0), attributeOf(capacity - 1));
    }
}

// The next chunk is made ready ahead of need, on a thread of the store's, only when the pool
// has none and memory allows; it is booked while the store holds it.
class ReadyChunk : public ::testing::Test {
protected:
    // One chunk ahead unless a case says more, whatever the machine's cores.
    void SetUp() override
    {
        PointStore::releasePool();
        PointStore::setChunksAhead(1);
    }
    void TearDown() override
    {
        PointStore::setChunksAhead(0);
        MemoryGuard::setBudget(0);
        PointStore::releasePool();
    }

    static constexpr std::size_t chunkWithAttributes =
        PointStore::chunkBytes + PointStore::attributeBytes(1);

    // Point i as the test adds it: two attributes, x falling so that the order is not free.
    static float xOf(int i) { return static_cast<float>(-i); }
    static std::uint32_t attributeOf(int i) { return static_cast<std::uint32_t>(i % 2); }

    // Adds points up to `count` as a series does; false where the memory ran out.
    static bool fill(PointStore &store, int count)
    {
        for (int i = store.count(); i < count; ++i) {
            if (store.tryAppend(xOf(i), 0.5f, attributeOf(i)))
                continue;
            if (!(store.hasRoom() ? store.widen(attributeOf(i)) : store.grow(attributeOf(i))) ||
                !store.tryAppend(xOf(i), 0.5f, attributeOf(i)))
                return false;
        }
        return true;
    }

    static int wrongPoints(const PointStore &store)
    {
        int wrong = 0;
        for (int i = 0; i < store.count(); ++i)
            wrong += store.point(i).x != xOf(i) || store.point(i).y != 0.5f ||
                store.attribute(i) != attributeOf(i);
        return wrong;
    }
};

TEST_F(ReadyChunk, ComesPastTheMarkIsBookedAndGoesToThePool)
{
    const std::size_t heldBefore = MemoryGuard::heldBytes();
    {
        PointStore store;
        ASSERT_TRUE(fill(store, PointStore::readyMark));
        // A store that ends before the mark holds no chunk more than it needs.
        EXPECT_FALSE(store.hasReadyChunk());
        EXPECT_EQ(store.bytes(), chunkWithAttributes);

        ASSERT_TRUE(fill(store, PointStore::readyMark + 1));
        EXPECT_TRUE(store.hasReadyChunk());
        EXPECT_EQ(store.bytes(), chunkWithAttributes + PointStore::chunkBytes);
        EXPECT_EQ(MemoryGuard::heldBytes() - heldBefore, store.bytes());

        // The next chunk is the one made ready, and the one after it is made ready in turn.
        ASSERT_TRUE(fill(store, PointStore::chunkPoints + PointStore::readyMark + 1));
        EXPECT_TRUE(store.hasReadyChunk());
        EXPECT_EQ(store.bytes(), 2 * chunkWithAttributes + PointStore::chunkBytes);
        EXPECT_EQ(wrongPoints(store), 0);
        ASSERT_TRUE(store.order());
        EXPECT_EQ(store.point(0).x, xOf(store.count() - 1));

        // Cleared, its chunks with their attribute words and the one made ready wait in the
        // pool, still booked.
        store.clear();
        EXPECT_FALSE(store.hasReadyChunk());
        EXPECT_EQ(PointStore::pooledBytes(),
                  3 * PointStore::chunkBytes + 2 * PointStore::attributeBytes(1));
        EXPECT_EQ(MemoryGuard::heldBytes() - heldBefore, PointStore::pooledBytes());

        // While the pool has chunks for the next grow() nothing is made ready.
        ASSERT_TRUE(fill(store, PointStore::chunkPoints + PointStore::readyMark + 1));
        EXPECT_EQ(wrongPoints(store), 0);
        EXPECT_EQ(PointStore::pooledBytes(), PointStore::chunkBytes);
        EXPECT_EQ(store.bytes(), 2 * chunkWithAttributes);
        EXPECT_FALSE(store.hasReadyChunk());

        // Past the mark again with the pool empty, then gone while the chunk may be coming in.
        ASSERT_TRUE(fill(store, 2 * PointStore::chunkPoints + PointStore::readyMark + 1));
        EXPECT_TRUE(store.hasReadyChunk());
    }
    EXPECT_EQ(MemoryGuard::heldBytes() - heldBefore, PointStore::pooledBytes());
}

TEST_F(ReadyChunk, NeverTakesMemoryThePointsNeed)
{
    // Room for two chunks of points of two attributes: the second is made ready at the first's
    // mark and taken when it is full; at the second's mark there is no room for a third.
    MemoryGuard::setBudget(MemoryGuard::heldBytes() + 2 * chunkWithAttributes);
    PointStore store;
    ASSERT_TRUE(fill(store, PointStore::chunkPoints + PointStore::readyMark + 1));
    EXPECT_FALSE(store.hasReadyChunk());
    EXPECT_TRUE(fill(store, 2 * PointStore::chunkPoints));
    EXPECT_FALSE(fill(store, 2 * PointStore::chunkPoints + 1));
    EXPECT_EQ(store.count(), 2 * PointStore::chunkPoints);
    EXPECT_EQ(wrongPoints(store), 0);
    store.clear();
    PointStore::releasePool();

    // A chunk made ready gives way when the attributes of the points need its memory: room for
    // one chunk of one bit and a chunk made ready, or for the chunk widened to 17 bits (the
    // new attributes are taken before the old are given back), not for both.
    MemoryGuard::setBudget(MemoryGuard::heldBytes() + PointStore::chunkBytes +
                           PointStore::attributeBytes(1) + PointStore::attributeBytes(17) +
                           PointStore::chunkBytes - 1);
    ASSERT_TRUE(fill(store, PointStore::readyMark + 1));
    ASSERT_TRUE(store.hasReadyChunk());
    EXPECT_FALSE(store.tryAppend(1, 1, 70000));
    ASSERT_TRUE(store.widen(70000));
    EXPECT_FALSE(store.hasReadyChunk());
    ASSERT_TRUE(store.tryAppend(1, 1, 70000));
    EXPECT_EQ(store.attribute(store.count() - 1), 70000u);
    EXPECT_EQ(store.attribute(store.count() - 2), attributeOf(PointStore::readyMark));
}

TEST_F(ReadyChunk, SeveralAheadAreToppedUpAtEachMarkUpToTheCapacity)
{
    const std::size_t heldBefore = MemoryGuard::heldBytes();
    PointStore::setChunksAhead(3);
    {
        // Room for five chunks: three come at the first mark, one more at each mark after,
        // none past the fifth.
        PointStore store(5 * PointStore::chunkPoints);
        ASSERT_TRUE(fill(store, PointStore::readyMark + 1));
        EXPECT_EQ(store.readyChunks(), 3);
        EXPECT_EQ(store.bytes(), chunkWithAttributes + 3 * PointStore::chunkBytes);
        EXPECT_EQ(MemoryGuard::heldBytes() - heldBefore, store.bytes());

        ASSERT_TRUE(fill(store, PointStore::chunkPoints + PointStore::readyMark + 1));
        EXPECT_EQ(store.readyChunks(), 3);
        ASSERT_TRUE(fill(store, 2 * PointStore::chunkPoints + PointStore::readyMark + 1));
        // Three chunks in use and two ready make the five.
        EXPECT_EQ(store.readyChunks(), 2);
        ASSERT_TRUE(fill(store, 5 * PointStore::chunkPoints));
        EXPECT_EQ(store.readyChunks(), 0);
        EXPECT_FALSE(fill(store, 5 * PointStore::chunkPoints + 1));
        EXPECT_EQ(wrongPoints(store), 0);

        // Cleared with chunks still ready (the pool empty, so that they are made): all of
        // them go to the pool, still booked.
        store.clear();
        PointStore::releasePool();
        ASSERT_TRUE(fill(store, PointStore::readyMark + 1));
        ASSERT_EQ(store.readyChunks(), 3);
        store.clear();
        EXPECT_FALSE(store.hasReadyChunk());
        EXPECT_EQ(PointStore::pooledBytes(),
                  4 * PointStore::chunkBytes + PointStore::attributeBytes(1));
        EXPECT_EQ(MemoryGuard::heldBytes() - heldBefore, PointStore::pooledBytes());
    }
    EXPECT_EQ(MemoryGuard::heldBytes() - heldBefore, PointStore::pooledBytes());
}

TEST_F(ReadyChunk, MoreAheadWhenTheRunCatchesUpKeepEveryPointInItsPlace)
{
    // Up to eight ahead: a store begins with three and takes one more whenever it waited for
    // the oldest, however often that happens; past the ring of chunks made ready more than
    // once, every point is where it was put and every chunk is booked once.
    const std::size_t heldBefore = MemoryGuard::heldBytes();
    PointStore::setChunksAhead(8);
    {
        constexpr int chunks = 2 * int(PointStore::maxChunksAhead) + 3;
        PointStore store(chunks * PointStore::chunkPoints);
        EXPECT_EQ(store.chunksAheadNow(), PointStore::startChunksAhead);
        for (int c = 1; c <= chunks; ++c) {
            ASSERT_TRUE(fill(store, c * PointStore::chunkPoints)) << c;
            EXPECT_LE(static_cast<unsigned>(store.readyChunks()), store.chunksAheadNow());
            EXPECT_GE(store.chunksAheadNow(), PointStore::startChunksAhead);
            EXPECT_LE(store.chunksAheadNow(), 8u);
            EXPECT_EQ(MemoryGuard::heldBytes() - heldBefore, store.bytes()) << c;
        }
        EXPECT_EQ(store.readyChunks(), 0);
        EXPECT_EQ(store.bytes(), chunks * chunkWithAttributes);
        EXPECT_EQ(wrongPoints(store), 0);
    }
    EXPECT_EQ(MemoryGuard::heldBytes() - heldBefore, PointStore::pooledBytes());
}

TEST(ChunksAhead, ComeFromTheCpuSetUnlessSet)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
    const int spare = CPU_COUNT(&cpus) - 2;
    EXPECT_EQ(PointStore::chunksAhead(),
              static_cast<unsigned>(std::clamp(spare, 1, int(PointStore::maxChunksAhead))));
    PointStore::setChunksAhead(2);
    EXPECT_EQ(PointStore::chunksAhead(), 2u);
    PointStore::setChunksAhead(99);
    EXPECT_EQ(PointStore::chunksAhead(), PointStore::maxChunksAhead);
    PointStore::setChunksAhead(0);
}

} // namespace

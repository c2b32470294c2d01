// How a point series packs its points' colours, from one colour to 70,000: what the points
// take, what reads in stored order and by index see, and the picture drawn from them.
#include "PointStore.h"
#include "ChartColour.h"
#include "PointsLayer.h"
#include "TPointSeries.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

TColor colourNumber(int i) { return static_cast<TColor>(i) * 0x010203u & 0xFFFFFFu; }

// The colour of point i of a series of `colours` colours: new colours keep coming over the
// first half of the points, so that chunks are widened while they fill and later chunks start
// wider than earlier ones.
int colourOf(int i, int colours, int points)
{
    const int known =
        std::min(colours, 1 + static_cast<int>(std::int64_t(i) * 2 * colours / points));
    if (i % 2 == 0)
        return known - 1;
    const auto mixed = static_cast<std::uint32_t>(i) * 2654435761u;
    return static_cast<int>((mixed >> 7) % static_cast<std::uint32_t>(known));
}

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
    ASSERT_EQ(series.AttributeCount(), static_cast<std::size_t>(colours));

    // Stored order, point by point and run by run.
    const PointStore &store = series.StoredPoints();
    int position = 0;
    int wrong = 0;
    store.forEachRun(0, count,
                     [&](const StoredPoint *begin, const StoredPoint *end, PackedAttributes runs) {
                         for (const StoredPoint *p = begin; p != end; ++p, ++position) {
                             const std::uint32_t attribute = runs.next();
                             const Added &a = added[static_cast<std::size_t>(position)];
                             wrong += p->x != a.x || p->y != a.y ||
                                 series.AttributeColour(attribute) != a.colour ||
                                 attribute != store.attribute(position);
                         }
                     });
    EXPECT_EQ(position, count);
    EXPECT_EQ(wrong, 0);

    // Eight bytes a point and the bits the colours need; the chunks that started narrower
    // than the last may take less until the points are ordered.
    const unsigned width = PointStore::widthFor(static_cast<std::uint32_t>(colours - 1));
    const std::size_t chunks = 3;
    EXPECT_LE(store.bytes(), chunks * (PointStore::chunkBytes + PointStore::attributeBytes(width)));

    // Index reads: ascending x, the same points with their colours.
    std::vector<Added> seen;
    seen.reserve(added.size());
    for (int i = 0; i < count; ++i)
        seen.push_back({static_cast<float>(series.XValue(i)), static_cast<float>(series.YValue(i)),
                        series.ValueColor(i)});
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(),
                               [](const Added &a, const Added &b) { return a.x < b.x; }));
    EXPECT_EQ(store.bytes(), chunks * (PointStore::chunkBytes + PointStore::attributeBytes(width)));
    std::sort(seen.begin(), seen.end());
    std::sort(added.begin(), added.end());
    EXPECT_TRUE(seen == added);

    // Points added after ordering go on from where the packing stands.
    series.AddXY(-1, -1, "", colourNumber(colours - 1));
    series.AddXY(1000, 1, "", colourNumber(0));
    EXPECT_EQ(series.ValueColor(0), colourNumber(colours - 1));
    EXPECT_EQ(series.ValueColor(count + 1), colourNumber(0));
}

// One pixel a point, each its own, with one-pixel markers: every pixel shows its point's colour,
// whether the points are drawn at once or as they come, through every widening.
TEST_P(Packing, EveryPointShowsInItsColour)
{
    const int colours = GetParam();
    constexpr int side = 300;
    const int count = side * side;
    TPointSeries series(nullptr);
    std::vector<TColor> expected(static_cast<std::size_t>(count));
    const QRect plot(0, 0, side, side);
    const PixelMapping mapping{1, 0.5, 1, 0.5};

    QImage atOnce(side, side, QImage::Format_RGB32);
    QImage asTheyCome(side, side, QImage::Format_RGB32);
    atOnce.fill(Qt::white);
    asTheyCome.fill(Qt::white);
    PointsLayer live;
    live.reset(plot, mapping, psRectangle, 0);
    live.replay(series, asTheyCome);
    for (int i = 0; i < count; ++i) {
        // The pixels in an order that is neither rows nor columns.
        const int pixel = static_cast<int>(std::int64_t(i) * 7919 % count);
        const TColor colour = colourNumber(colourOf(i, colours, count));
        expected[static_cast<std::size_t>(pixel)] = colour;
        series.AddXY(pixel % side, pixel / side, "", colour);
        if (i % 5000 == 4999)
            live.addNewPoints(series, asTheyCome);
    }
    live.addNewPoints(series, asTheyCome);
    PointsLayer whole;
    whole.reset(plot, mapping, psRectangle, 0);
    whole.replay(series, atOnce);

    int wrong = 0;
    for (int pixel = 0; pixel < count; ++pixel)
        wrong += (atOnce.pixel(pixel % side, pixel / side) & 0xFFFFFFu) !=
            (toQRgb(expected[static_cast<std::size_t>(pixel)]) & 0xFFFFFFu);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(atOnce, asTheyCome);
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

} // namespace

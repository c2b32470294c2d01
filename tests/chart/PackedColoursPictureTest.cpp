// The picture drawn from a point series whose colours are packed at every width, from one
// colour to 70,000.
#include "MixedColours.h"
#include "model/TPointSeries.h"
#include "render/ChartColour.h"
#include "render/PointsLayer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class PackedColours : public ::testing::TestWithParam<int> {};

// One pixel a point, each its own, with one-pixel markers: every pixel shows its point's colour,
// whether the points are drawn at once or as they come, through every widening.
TEST_P(PackedColours, EveryPointShowsInItsColour)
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

INSTANTIATE_TEST_SUITE_P(ColourCounts, PackedColours, ::testing::Values(1, 2, 3, 255, 256, 70000),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::to_string(info.param) + "Colours";
                         });

} // namespace

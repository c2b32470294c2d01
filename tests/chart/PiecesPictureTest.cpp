// A large stretch of points drawn in pieces on several threads gives the picture one thread
// draws point by point: at a full repaint and when many points come at once onto a picture
// already drawn, with overlapping markers, points beyond the plotting area, many colours, and
// pieces with more changes than they keep room for.
#include "MixedColours.h"
#include "model/TPointSeries.h"
#include "render/PointsLayer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

namespace {

struct PiecesCase {
    const char *name;
    // Drawn at once, then the more points at once onto that picture.
    int points;
    int morePoints;
    // Mixed as MixedColours does, or each colour a sector of the plot, as a run's colours are
    // parts of it.
    int colours;
    bool byPlace;
    // In a picture 10 pixels wider and taller than its bottom right; the markers' pixels each
    // side of their centre.
    QRect plot;
    int markerRadius;
    // Whether the last quarter of the points falls on a few pixels, in two colours of its own
    // by turns: a piece holding them changes the picture at almost every point.
    bool busyTail = false;
};

// The case's points, spread a little beyond the square from -1 to 1, which they fill.
void addPoints(TPointSeries &series, const PiecesCase &c, int count)
{
    std::uint64_t state = 42;
    const auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    const int tail = c.busyTail ? count - count / 4 : count;
    for (int i = 0; i < count; ++i) {
        if (i >= tail) {
            series.AddXY(0.5 + 0.02 * next(), 0.5 + 0.02 * next(), "",
                         colourNumber(c.colours + i % 2));
            continue;
        }
        const double x = 2.2 * next() - 1.1;
        const double y = 2.2 * next() - 1.1;
        const int sector =
            static_cast<int>((std::atan2(y, x) + M_PI) / (2 * M_PI) * c.colours) % c.colours;
        series.AddXY(x, y, "", colourNumber(c.byPlace ? sector : colourOf(i, c.colours, count)));
    }
}

// The case's picture with at most `threads` drawing threads: its first points drawn at once,
// then the rest at once onto that picture; and the most threads that drew a stretch.
std::pair<QImage, unsigned> picture(const TPointSeries &series, const PiecesCase &c,
                                    unsigned threads)
{
    PointsLayer::setDrawingThreads(threads);
    QImage image(c.plot.right() + 11, c.plot.bottom() + 11, QImage::Format_RGB32);
    image.fill(Qt::white);
    PointsLayer layer;
    const double half = c.plot.width() / 2.0;
    layer.reset(c.plot, PixelMapping{half, c.plot.left() + half, -half, c.plot.top() + half},
                psCircle, c.markerRadius);
    const TPointSeries none(nullptr);
    layer.replay(none, image);
    layer.learnAttributes(series);
    auto *bits = reinterpret_cast<QRgb *>(image.bits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    layer.drawStored(series.storedPoints(), c.points, bits, stride);
    unsigned most = layer.lastDrawingThreads();
    if (c.morePoints > 0) {
        layer.drawStored(series.storedPoints(), c.points + c.morePoints, bits, stride);
        most = std::max(most, layer.lastDrawingThreads());
    }
    PointsLayer::setDrawingThreads(0);
    EXPECT_EQ(layer.drawnCount(), c.points + c.morePoints);
    return {image, most};
}

void PrintTo(const PiecesCase &c, std::ostream *out) { *out << c.name; }

class DrawnInPieces : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(DrawnInPieces, IsThePictureOneThreadDraws)
{
    const PiecesCase &c = GetParam();
    TPointSeries series(nullptr);
    addPoints(series, c, c.points + c.morePoints);
    const auto [alone, oneThread] = picture(series, c, 1);
    EXPECT_EQ(oneThread, 1u);
    for (const unsigned threads : {2u, 4u}) {
        const auto [inPieces, used] = picture(series, c, threads);
        const int longest = std::max(c.points, c.morePoints);
        EXPECT_EQ(used, std::min<unsigned>(threads, longest / PointsLayer::piecePoints))
            << threads << " threads";
        EXPECT_TRUE(inPieces == alone) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnInPieces,
    ::testing::Values(
        PiecesCase{"TwoColoursByPlace", 4'500'000, 0, 2, true, QRect(10, 10, 280, 280), 2},
        // About a point a pixel: most points show, so a change stamped twice, left out or out
        // of order shows too.
        PiecesCase{"SparseOverlappingMarkers", 2'200'000, 0, 2, false, QRect(10, 10, 1500, 1500),
                   1},
        PiecesCase{"ManyColoursByPlaceWideMarkers", 4'500'000, 0, 256, true,
                   QRect(10, 10, 1000, 1000), 5},
        PiecesCase{"OntoAPictureDrawnBefore", 1'500'000, 2'500'000, 2, false,
                   QRect(20, 30, 1400, 1400), 1},
        PiecesCase{"MoreChangesThanAPieceHasRoomFor", 4'500'000, 0, 1, true,
                   QRect(10, 10, 280, 280), 1, true}),
    [](const ::testing::TestParamInfo<PiecesCase> &info) { return std::string(info.param.name); });

} // namespace

// The chart in the palette it is shown in, read back from its picture: its titles, tick labels,
// frame and legend all in the palette's text on the palette's background, so that every text
// reads at 4.5:1 or better in a light, a dark and a high-contrast palette alike.
#include "FixedAxes.h"
#include "TChart.h"
#include "model/TLineSeries.h"
#include "render/ChartColour.h"
#include "render/ChartLayout.h"
#include "render/ChartRenderer.h"

#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace {

double contrast(QRgb a, QRgb b) { return contrastRatio(QColor(a), QColor(b)); }

// The strongest contrast of a pixel in `area` against `ground`: the ink of the text there.
double inkContrast(const QImage &image, const QRect &area, QRgb ground)
{
    double best = 1.0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrast(image.pixel(x, y), ground));
    return best;
}

struct PaletteCase {
    const char *name;
    QRgb window;
    QRgb text;
};

void PrintTo(const PaletteCase &c, std::ostream *out) { *out << c.name; }

class ChartPalette : public testing::TestWithParam<PaletteCase> {};

TEST_P(ChartPalette, EveryTextAndFrameReadsOnWhatItIsDrawnOn)
{
    TChart chart;
    QPalette palette;
    palette.setColor(QPalette::Window, QColor::fromRgb(GetParam().window));
    palette.setColor(QPalette::WindowText, QColor::fromRgb(GetParam().text));
    chart.setPalette(palette);
    chart.resize(420, 320);
    chart.Title().Text().Add("A title");
    chart.Legend().SetVisible(true);
    chart.BottomAxis().SetTitle("Across");
    chart.LeftAxis().SetTitle("Up");
    fixAxes(chart, 0, 10, 2);
    auto *line = new TLineSeries(&chart);
    line->SetTitle("A line of its own");
    line->SetSeriesColor(0x00A04000);
    line->AddXY(1, 1);
    line->AddXY(9, 8);

    ChartRenderer renderer(chart.model());
    renderer.setStyle(chart.chartStyle());
    renderer.setTarget(QSizeF(chart.size()), 1.0);
    renderer.updatePicture();
    const QImage picture = renderer.picture().convertToFormat(QImage::Format_RGB32);
    const ChartLayout &l = renderer.layout();
    const QRgb ground = picture.pixel(1, 1);
    ASSERT_EQ(ground & 0xFFFFFFu, GetParam().window & 0xFFFFFFu);

    const QRect &p = l.plot;
    const int labels = static_cast<int>(std::ceil(l.labelHeight));
    struct Part {
        const char *what;
        QRect area;
        QRgb on;
    };
    const int legendInside = l.lineWidth + 1;
    const QRgb legendGround =
        picture.pixel(l.legend.left() + legendInside, l.legend.top() + legendInside);
    const Part parts[] = {
        {"title", QRect(0, 0, picture.width(), p.top() - 2), ground},
        {"left labels", QRect(0, p.top(), p.left() - l.tickLength - 1, p.height()), ground},
        {"bottom labels", QRect(p.left(), p.bottom() + l.tickLength + 2, p.width(), labels),
         ground},
        {"frame", QRect(p.left() - l.lineWidth, p.top() + p.height() / 3, l.lineWidth, 4), ground},
        {"legend's frame", QRect(l.legend.left(), l.legend.center().y(), l.lineWidth, 2), ground},
        {"legend's text",
         l.legend.adjusted(legendInside + static_cast<int>(l.legendRowHeight), legendInside,
                           -legendInside, -legendInside),
         legendGround},
    };
    for (const Part &part : parts)
        EXPECT_GE(inkContrast(picture, part.area, part.on), 4.5) << part.what;
    // The legend's box is the chart's own background, not a box of another colour.
    EXPECT_EQ(legendGround & 0xFFFFFFu, ground & 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, ChartPalette,
    testing::Values(PaletteCase{"light", qRgb(0xEF, 0xEF, 0xEF), qRgb(0, 0, 0)},
                    PaletteCase{"dark", qRgb(0x22, 0x20, 0x20), qRgb(0xF0, 0xF0, 0xF0)},
                    PaletteCase{"highContrastDark", qRgb(0, 0, 0), qRgb(0xFF, 0xFF, 0xFF)},
                    PaletteCase{"highContrastYellow", qRgb(0, 0, 0), qRgb(0xFF, 0xFF, 0)}));

} // namespace

// The kinds of series beyond points, drawn everywhere the chart is drawn: an estimate that
// closes in on a value along a logarithmic axis, the band it should lie in, a reference line,
// axis titles and a legend; and a histogram of bars. The pictures are read back where known
// values must land.
#include "TChart.h"
#include "model/TBandSeries.h"
#include "model/TBarSeries.h"
#include "model/TLineSeries.h"
#include "model/TReferenceLine.h"
#include "render/AxisScale.h"
#include "render/ChartLayout.h"
#include "render/ChartRenderer.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr TColor lineColour = 0x00B03000; // a dark blue
constexpr TColor bandColour = 0x0000A000; // green, translucent in the picture
constexpr TColor referenceColour = 0x000000C0;
constexpr double decades = 7;

// The line's value at n: 4 + 1 / sqrt(n) below the first decade's end, then stepping down a
// decade at a time towards pi, level within each decade, so that it crosses a known pixel row
// at every power of ten.
double estimateAt(double n)
{
    const double decade = std::floor(std::log10(n) + 1e-12);
    return std::numbers::pi + 0.8 / std::pow(2.0, decade);
}

class Convergence : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(640, 420);
        chart.Title().Text().Add("Estimate against points");
        chart.Legend().SetVisible(true);
        TChartAxis &x = chart.BottomAxis();
        x.SetLogarithmic(true);
        x.SetTitle("Points");
        TChartAxis &y = chart.LeftAxis();
        y.SetAutomatic(false);
        y.SetMinimum(2.5);
        y.SetMaximum(4.5);
        y.SetTitle("Estimate");

        band = new TBandSeries(&chart);
        band->SetSeriesColor(bandColour);
        band->SetTitle("95 % of runs");
        line = new TLineSeries(&chart);
        line->SetSeriesColor(lineColour);
        line->SetTitle("This run");
        for (int i = 0; i <= 700; ++i) {
            const double n = std::pow(10.0, i / 100.0);
            line->AddXY(n, estimateAt(n));
            const double half = 1.2 / std::sqrt(n);
            band->add(n, std::numbers::pi - half, std::numbers::pi + half);
        }
        pi = new TReferenceLine(&chart);
        pi->setValue(std::numbers::pi);
        pi->SetSeriesColor(referenceColour);
        pi->setLineStyle(psSolid);
        pi->setLabel("π");
        pi->SetTitle("π");
    }

    QImage rendered(qreal ratio, RenderOptions options = {})
    {
        const QSize logical = chart.size();
        QImage image((QSizeF(logical) * ratio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        ChartRenderer::render(chart.model(), chart.chartStyle(), painter, QSizeF(logical), ratio,
                              options);
        return image;
    }

    ChartLayout layoutAt(qreal ratio)
    {
        ChartRenderer renderer(chart.model());
        renderer.setStyle(chart.chartStyle());
        renderer.setTarget(QSizeF(chart.size()), ratio);
        return renderer.layout();
    }

    TChart chart;
    TLineSeries *line = nullptr;
    TBandSeries *band = nullptr;
    TReferenceLine *pi = nullptr;
};

bool near(QRgb pixel, TColor colour, int tolerance = 60)
{
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return std::abs(qRed(pixel) - r) + std::abs(qGreen(pixel) - g) + std::abs(qBlue(pixel) - b) <=
        tolerance;
}

// The rows of column x between top and bottom whose pixel is near colour.
std::vector<int> rowsOf(const QImage &image, int x, int top, int bottom, TColor colour)
{
    std::vector<int> rows;
    for (int y = top; y <= bottom; ++y)
        if (near(image.pixel(x, y), colour))
            rows.push_back(y);
    return rows;
}

class ConvergenceAtRatio : public Convergence, public ::testing::WithParamInterface<double> {};

TEST_P(ConvergenceAtRatio, DecadesStandEvenlyAndTheirLabelsApart)
{
    const qreal ratio = GetParam();
    const ChartLayout l = layoutAt(ratio);
    ASSERT_EQ(l.x.ticks.size(), 8u);
    std::vector<int> pixels;
    for (double v : l.x.ticks)
        pixels.push_back(l.x.devicePixel(v));
    for (std::size_t i = 2; i < pixels.size(); ++i)
        EXPECT_LE(std::abs((pixels[i] - pixels[i - 1]) - (pixels[1] - pixels[0])), 1)
            << "decade " << i;
    EXPECT_EQ(l.x.labels.front(), "1");
    EXPECT_EQ(l.x.labels[3], "1000");
    EXPECT_EQ(l.x.labels[4], "10⁴");
    EXPECT_EQ(l.x.labels.back(), "10⁷");

    // No two labels of an axis overlap: each one's box ends before the next begins.
    QFont font = chart.font();
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(static_cast<int>(chart.logicalDpiX() * ratio / 0.0254));
    probe.setDotsPerMeterY(probe.dotsPerMeterX());
    const QFontMetricsF metrics(font, &probe);
    for (std::size_t i = 1; i < l.x.ticks.size(); ++i) {
        const double end = pixels[i - 1] + metrics.horizontalAdvance(l.x.labels[i - 1].c_str()) / 2;
        const double start = pixels[i] - metrics.horizontalAdvance(l.x.labels[i].c_str()) / 2;
        EXPECT_LT(end, start) << l.x.labels[i - 1] << " and " << l.x.labels[i];
    }
    for (std::size_t i = 1; i < l.y.ticks.size(); ++i)
        EXPECT_GE(std::abs(l.y.devicePixel(l.y.ticks[i]) - l.y.devicePixel(l.y.ticks[i - 1])),
                  metrics.height());
}

TEST_P(ConvergenceAtRatio, TheLineCrossesItsPixelsInsideTheBandAndPiHasItsRow)
{
    const qreal ratio = GetParam();
    const ChartLayout l = layoutAt(ratio);
    const QImage image = rendered(ratio);
    const int top = l.plot.top(), bottom = l.plot.bottom();

    // Halfway through each decade the line is level at its known value.
    for (int decade = 1; decade < decades; ++decade) {
        const double n = std::pow(10.0, decade + 0.5);
        const int x = l.x.devicePixel(n);
        const int y = l.y.devicePixel(estimateAt(n));
        const std::vector<int> rows = rowsOf(image, x, top, bottom, lineColour);
        ASSERT_FALSE(rows.empty()) << "decade " << decade;
        EXPECT_LE(rows.front(), y) << "decade " << decade;
        EXPECT_GE(rows.back(), y) << "decade " << decade;
        EXPECT_LE(rows.back() - rows.front(), static_cast<int>(std::ceil(2 * ratio)) + 1);
    }

    // The band's tint lies between its edges, and nowhere above or below them in that column.
    const double n = 3e2;
    const int x = l.x.devicePixel(n);
    const int high = l.y.devicePixel(std::numbers::pi + 1.2 / std::sqrt(n));
    const int low = l.y.devicePixel(std::numbers::pi - 1.2 / std::sqrt(n));
    int tinted = 0;
    for (int y = top; y <= bottom; ++y) {
        const QRgb p = image.pixel(x, y);
        // The band's green over the white wall: green stays high, red and blue fall.
        const bool tint = qGreen(p) > qRed(p) + 20 && qGreen(p) > qBlue(p) + 20;
        if (y < high - 1 || y > low + 1) {
            EXPECT_FALSE(tint) << "row " << y << " outside the band";
        }
        tinted += tint;
    }
    EXPECT_GE(tinted, (low - high) * 3 / 4);

    // The reference line takes its row across the plot, but where the band or the line lies
    // over it.
    const int piRow = l.y.devicePixel(std::numbers::pi);
    int onRow = 0;
    for (int px = l.plot.left(); px <= l.plot.right(); ++px)
        onRow += near(image.pixel(px, piRow), referenceColour, 200);
    EXPECT_GE(onRow, l.plot.width() * 2 / 3);
}

TEST_P(ConvergenceAtRatio, TheLegendListsEachSeriesWithItsMark)
{
    const qreal ratio = GetParam();
    const ChartLayout l = layoutAt(ratio);
    ASSERT_FALSE(l.legend.isNull());
    EXPECT_GE(l.legend.left(), l.plot.right());
    const QImage image = rendered(ratio);
    int lineMark = 0, piMark = 0;
    for (int y = l.legend.top(); y <= l.legend.bottom(); ++y)
        for (int x = l.legend.left(); x <= l.legend.left() + l.legendRowHeight; ++x) {
            lineMark += near(image.pixel(x, y), lineColour);
            piMark += near(image.pixel(x, y), referenceColour, 200);
        }
    EXPECT_GT(lineMark, 0);
    EXPECT_GT(piMark, 0);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ConvergenceAtRatio, ::testing::Values(1.0, 1.5, 2.0));

TEST_F(Convergence, TheWidgetShowsWhatTheRendererDraws)
{
    const QImage grabbed = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(grabbed, rendered(1.0));
}

QByteArray svgOf(const TChart &chart)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(chart.size());
    svg.setViewBox(QRect(QPoint(0, 0), chart.size()));
    QPainter painter(&svg);
    ChartRenderer::render(chart.model(), chart.chartStyle(), painter, QSizeF(chart.size()), 1.0,
                          {.frameAsVectors = true});
    painter.end();
    return bytes;
}

TEST_F(Convergence, SvgKeepsTheLineAndTheBandAsVectors)
{
    const QByteArray svg = svgOf(chart);
    EXPECT_EQ(svg.count("<image"), 0);
    EXPECT_GE(svg.count("<polyline"), 1);
    // The band: a translucent fill of its colour.
    EXPECT_TRUE(svg.contains("fill=\"#00a000\" fill-opacity=\"0.30"));
}

TEST_F(Convergence, PdfKeepsThemAsVectorsToo)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(96);
    pdf.setPageSize(QPageSize(QSizeF(170, 112), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF());
    QPainter painter(&pdf);
    ChartRenderer::render(chart.model(), chart.chartStyle(), painter,
                          QSizeF(painter.viewport().size()), 1.0, {.frameAsVectors = true});
    painter.end();
    // Nothing drawn as an image: the line, the band and the bars are the page's own paths.
    EXPECT_EQ(bytes.count("/Subtype /Image"), 0);
    EXPECT_GE(bytes.count("/Type /Font"), 1);
}

TEST_F(Convergence, HiddenSeriesLeaveTheLegendAndThePicture)
{
    const ChartLayout shown = layoutAt(1.0);
    line->SetVisible(false);
    const ChartLayout hidden = layoutAt(1.0);
    EXPECT_LT(hidden.legend.height(), shown.legend.height());
    const QImage image = rendered(1.0);
    int linePixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            linePixels += near(image.pixel(x, y), lineColour, 20);
    EXPECT_EQ(linePixels, 0);
}

// Minor ticks at 2 .. 9 times the powers of ten, only where a decade leaves room between 9 and
// 10; labels as plain numbers from 0.001 to 1000 and as powers beyond.
TEST(LogarithmicScale, MinorTicksWhereThereIsRoomAndLabelsThatStayShort)
{
    const std::vector<double> roomy = AxisScale::logMinorTickValues(1, 1000, 600, 4);
    ASSERT_EQ(roomy.size(), 24u);
    EXPECT_EQ(roomy.front(), 2.0);
    EXPECT_EQ(roomy.back(), 900.0);
    EXPECT_TRUE(AxisScale::logMinorTickValues(1, 1e7, 100, 4).empty());
    EXPECT_EQ(AxisScale::logTickValues(1, 1e10, 100, 30), (std::vector<double>{1, 1e3, 1e6, 1e9}));
    // Within one decade: the linear labels of the span.
    EXPECT_EQ(AxisScale::logTickValues(2, 8, 300, 40), AxisScale::tickValues(2, 8, 0, 300, 40));
    const std::vector<std::pair<double, std::string>> labels{
        {1e-5, "10⁻⁵"}, {1e-3, "0.001"}, {1, "1"},    {1000, "1000"},
        {1e4, "10⁴"},   {1e10, "10¹⁰"},  {2.5, "2.5"}};
    for (const auto &[value, text] : labels)
        EXPECT_EQ(AxisScale::logLabelText(value), text);
}

// A histogram of unequal bins: each bar's inside is its fill, outlined, on the axis' zero.
TEST(Histogram, BarsFillTheirIntervalsFromZero)
{
    TChart chart;
    chart.resize(400, 300);
    chart.Legend().SetVisible(false);
    chart.BottomAxis().SetTitle("Estimate");
    chart.LeftAxis().SetTitle("Runs");
    auto *bars = new TBarSeries(&chart);
    bars->SetSeriesColor(0x00C08040);
    const std::vector<std::array<double, 3>> bins{
        {3.0, 3.1, 4}, {3.1, 3.12, 10}, {3.12, 3.16, 30}, {3.16, 3.3, 6}};
    for (const auto &b : bins)
        bars->add(b[0], b[1], b[2]);

    ChartRenderer renderer(chart.model());
    renderer.setStyle(chart.chartStyle());
    renderer.setTarget(QSizeF(chart.size()), 1.0);
    const ChartLayout l = renderer.layout();
    EXPECT_EQ(l.y.minimum, 0.0);
    EXPECT_EQ(l.y.maximum, 30.0);
    EXPECT_EQ(l.x.minimum, 3.0);
    EXPECT_EQ(l.x.maximum, 3.3);
    renderer.updatePicture();
    const QImage image = renderer.picture().convertToFormat(QImage::Format_RGB32);
    for (const auto &b : bins) {
        const int left = l.x.devicePixel(b[0]), right = l.x.devicePixel(b[1]);
        const int top = l.y.devicePixel(b[2]), base = l.y.devicePixel(0.0);
        const int middle = (left + right) / 2;
        EXPECT_TRUE(near(image.pixel(middle, (top + base) / 2), 0x00C08040, 10));
        EXPECT_TRUE(near(image.pixel(middle, top), clBlack, 10)) << "outline at " << b[0];
        if (top - 3 > l.plot.top()) {
            EXPECT_FALSE(near(image.pixel(middle, top - 3), 0x00C08040, 10)) << "above " << b[0];
        }
    }
}

// A reference line's label stands on a patch of the plot's background: a curve drawn below
// it, passing where the label is, does not run through the letters.
TEST(ReferenceLineLabel, IsNotOverdrawnByTheCurvesBelowIt)
{
    TChart chart;
    chart.resize(300, 240);
    chart.Legend().SetVisible(false);
    for (TChartAxis *axis : {&chart.BottomAxis(), &chart.LeftAxis()}) {
        axis->SetAutomatic(false);
        axis->SetMinimum(0);
        axis->SetMaximum(10);
    }
    auto *curve = new TLineSeries(&chart);
    curve->SetSeriesColor(clRed);
    // Up and down across the right end, just above the line at 5, where its label goes.
    for (int i = 0; i <= 40; ++i)
        curve->AddXY(8 + i * 0.05, i % 2 == 0 ? 5.1 : 6.2);
    auto *line = new TReferenceLine(&chart);
    line->setValue(5);
    line->setLabel("π");
    line->SetSeriesColor(clBlue);
    const QImage picture = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);

    const QRect plot = chart.ChartRect();
    const int lineY = chart.CalcPosValue(chart.LeftAxis(), 5);
    const QFontMetricsF metrics(chart.font());
    const QRect label(
        QPoint(plot.right() - 3 - qCeil(metrics.horizontalAdvance(QStringLiteral("π"))),
               lineY - 3 - qCeil(metrics.height()) + 2),
        QPoint(plot.right() - 4, lineY - 5));
    int red = 0;
    int text = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y) & 0xFFFFFFu;
            red += qRed(pixel) > 200 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
            text += qGray(pixel) < 128;
        }
    EXPECT_EQ(red, 0);
    EXPECT_GT(text, 0);
    // Beside the label the curve shows.
    int redBeside = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = plot.right() - 60; x < label.left() - 4; ++x) {
            const QRgb pixel = picture.pixel(x, y) & 0xFFFFFFu;
            redBeside += qRed(pixel) > 200 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
        }
    EXPECT_GT(redBeside, 0);
}

} // namespace

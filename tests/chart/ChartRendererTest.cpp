// The renderer on devices other than the widget: the same picture as the widget's at its size,
// twice the pixels at twice the ratio, and the frame as painter calls for vector outputs.
#include "render/ChartRenderer.h"
#include "FixedAxes.h"
#include "TChart.h"
#include "model/TChartShape.h"
#include "model/TPointSeries.h"

#include <QApplication>
#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace {

// A chart with everything the renderer paints: two title lines, a legend, a solid wall, a
// square below the points, points in two colours and a circle above them.
class Rendered : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(400, 420);
        chart.Title().Text().Add("Points between shapes");
        chart.BackWall().Brush().SetColor(0xE0FFFF);
        fixAxes(chart, -1.5, 1.5);
        auto *square = new TChartShape(&chart);
        square->SetX0(-1);
        square->SetY0(-1);
        square->SetX1(1);
        square->SetY1(1);
        square->Brush().SetStyle(bsClear);
        points = new TPointSeries(&chart);
        for (int i = 0; i <= 40; ++i) {
            const double t = -1.2 + 0.06 * i;
            points->AddXY(t, t * t - 0.5, "", i % 2 == 0 ? clRed : clBlue);
        }
        auto *circle = new TChartShape(&chart);
        circle->SetStyle(chasCircle);
        circle->SetX0(-0.5);
        circle->SetY0(-0.5);
        circle->SetX1(0.5);
        circle->SetY1(0.5);
        circle->Brush().SetStyle(bsClear);
        circle->Pen().SetColor(clGreen);
    }

    QImage rendered(QSize logicalSize, qreal ratio, RenderOptions options = {})
    {
        QImage image((QSizeF(logicalSize) * ratio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        ChartRenderer::render(chart.model(), chart.chartStyle(), painter, QSizeF(logicalSize),
                              ratio, options);
        return image;
    }

    TChart chart;
    TPointSeries *points = nullptr;
};

QImage grabbed(TChart &chart)
{
    return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(Rendered, IntoAnImageAsTheWidgetPaintsItself)
{
    EXPECT_EQ(rendered(chart.size(), 1.0), grabbed(chart));

    // Shown, with points added after its first paint.
    chart.show();
    QApplication::processEvents();
    points->AddXY(0.3, 0.3, "", clGreen);
    points->AddXY(1.4, -1.4, "", clRed);
    QApplication::processEvents();
    EXPECT_EQ(rendered(chart.size(), 1.0), grabbed(chart));
}

TEST_F(Rendered, AtTwiceTheRatioEverySizeDoubles)
{
    ChartRenderer renderer(chart.model());
    renderer.setStyle(chart.chartStyle());
    renderer.setTarget(QSizeF(400, 420), 2.0);
    renderer.updatePicture();
    const QImage &picture = renderer.picture();
    ASSERT_EQ(picture.size(), QSize(800, 840));

    // A square marker of radius 4 device pixels around the point's pixel.
    const ChartLayout &l = renderer.layout();
    ASSERT_EQ(l.markerRadius, 4);
    points->AddXY(-1.3, 1.3, "", clGreen);
    renderer.updatePicture();
    const QPoint green(l.x.devicePixel(-1.3), l.y.devicePixel(1.3));
    for (QPoint offset : {QPoint(0, 0), QPoint(4, 4), QPoint(-4, -4), QPoint(4, -4)})
        EXPECT_EQ(picture.pixel(green + offset) & 0xFFFFFFu, 0x008000u) << offset.x();
    EXPECT_NE(picture.pixel(green + QPoint(5, 0)) & 0xFFFFFFu, 0x008000u);

    // The public entry gives the same pixels on an image of that ratio.
    EXPECT_EQ(rendered(QSize(400, 420), 2.0), picture);
}

TEST_F(Rendered, FrameAsVectorsKeepsThePointsAndTheRest)
{
    const QImage raster = rendered(chart.size(), 1.0);
    const QImage vector = rendered(chart.size(), 1.0, {.frameAsVectors = true});
    ASSERT_EQ(vector.size(), raster.size());
    // The points are the same picture; text and lines may be smoothed differently.
    for (int i = 0; i <= 40; ++i) {
        const double t = -1.2 + 0.06 * i;
        const QPoint p(chart.BottomAxis().CalcPosValue(t),
                       chart.LeftAxis().CalcPosValue(t * t - 0.5));
        EXPECT_EQ(vector.pixel(p), raster.pixel(p)) << i;
    }
    int differing = 0;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            differing += raster.pixel(x, y) != vector.pixel(x, y);
    EXPECT_LT(differing, raster.width() * raster.height() / 50);
}

// A PDF of the chart: raster, one image and no text; as vectors, text in a font and the
// points still one image, with a mask where it shows what lies beneath.
QByteArray pdfOf(const TChart &chart, RenderOptions options)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    // A small page: Qt converts images of fewer than 65536 pixels on the calling thread, which
    // keeps its uninstrumented worker threads out of the thread sanitizer's sight.
    pdf.setResolution(96);
    pdf.setPageSize(QPageSize(QSizeF(60, 60), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF());
    QPainter painter(&pdf);
    const QRect page = painter.viewport();
    ChartRenderer::render(chart.model(), chart.chartStyle(), painter, QSizeF(page.size()), 1.0,
                          options);
    painter.end();
    return bytes;
}

TEST_F(Rendered, PdfWithTheFrameAsVectorsHasTextAndOneImage)
{
    const QByteArray raster = pdfOf(chart, {});
    const QByteArray vector = pdfOf(chart, {.frameAsVectors = true});
    EXPECT_EQ(raster.count("/Subtype /Image"), 1);
    EXPECT_EQ(raster.count("/Type /Font"), 0);
    EXPECT_EQ(vector.count("/Subtype /Image"), 2);
    EXPECT_EQ(vector.count("/SMask"), 1);
    EXPECT_GE(vector.count("/Type /Font"), 1);
}

} // namespace

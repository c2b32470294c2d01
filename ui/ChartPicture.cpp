#include "ChartPicture.h"

#include "Exception.h"
#include "TChart.h"
#include "render/ChartRenderer.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// A logical pixel is 1/96 inch, as on a screen at 100 %.
constexpr double logicalDpi = 96.0;

// So that a document places the image at the chart's size on screen.
void setResolution(QImage &image, qreal pixelRatio)
{
    image.setDevicePixelRatio(pixelRatio);
    const int dotsPerMeter = qRound(logicalDpi * pixelRatio / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
}

QImage newPicture(QSize logicalSize, qreal pixelRatio)
{
    const QSize deviceSize = (QSizeF(logicalSize) * pixelRatio).toSize();
    QImage image(deviceSize, QImage::Format_RGB32);
    if (image.isNull())
        throw Exception("Cannot make a picture of " + std::to_string(deviceSize.width()) + " by " +
                        std::to_string(deviceSize.height()) + " pixels");
    setResolution(image, pixelRatio);
    image.fill(Qt::white);
    return image;
}

QByteArray pngFile(TChart &chart, int scale)
{
    const QImage image = chartImage(chart, scale);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw Exception("Cannot make the PNG picture: " + writer.errorString().toStdString());
    return bytes;
}

QByteArray svgFile(const TChart &chart)
{
    const QSize size = chart.size();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(), size));
    generator.setResolution(static_cast<int>(logicalDpi));
    generator.setTitle(chartTitle(chart));
    generator.setDescription(QStringLiteral("Drawn by circle-area"));
    QPainter painter;
    if (!painter.begin(&generator))
        throw Exception("Cannot make the SVG drawing");
    paintChartPicture(chart, painter, size, svgImageRatio, true);
    painter.end();
    return bytes;
}

QByteArray pdfFile(const TChart &chart)
{
    const QSize size = chart.size();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(chartTitle(chart));
    writer.setCreator(QStringLiteral("circle-area"));
    writer.setResolution(pdfImageDpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(QSizeF(size) * (25.4 / logicalDpi), QPageSize::Millimeter,
                                 QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Exception("Cannot make the PDF document");
    // Drawn in logical pixels over the whole page.
    painter.setWindow(QRect(QPoint(), size));
    painter.setViewport(QRect(0, 0, writer.width(), writer.height()));
    paintChartPicture(chart, painter, size, pdfImageDpi / logicalDpi, true);
    painter.end();
    return bytes;
}

} // namespace

void paintChartPicture(const TChart &chart, QPainter &painter, QSize logicalSize, qreal pixelRatio,
                       bool vectors)
{
    painter.save();
    // Points are sharp dots: a PDF keeps their image exact rather than as JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    RenderOptions options;
    options.frameAsVectors = vectors;
    // From the model and its stored points on the chart's own thread, which is the only one
    // that changes them; the picture the chart keeps, which its drawing thread may be drawing
    // into, is not touched.
    ChartRenderer::render(chart.model(), chart.chartStyle(), painter, QSizeF(logicalSize),
                          pixelRatio, options);
    painter.restore();
}

QImage chartImage(TChart &chart, int scale)
{
    const qreal ratio = chart.devicePixelRatioF() * std::max(1, scale);
    if (scale <= 1) {
        // The picture the chart keeps is the renderer's at this size and ratio already: the
        // chart's own paint copies it, complete, while it holds the drawing thread's lock.
        QImage image = newPicture(chart.size(), ratio);
        chart.render(&image);
        return image;
    }
    // A renderer of its own draws the frame and every point at this resolution, from the
    // model on the chart's thread; its picture is taken as it is, without a copy.
    ChartRenderer renderer(chart.model());
    renderer.setStyle(chart.chartStyle());
    renderer.setTarget(QSizeF(chart.size()), ratio);
    renderer.updatePicture();
    QImage image = std::move(renderer.picture());
    const QSize deviceSize = (QSizeF(chart.size()) * ratio).toSize();
    if (image.isNull() || image.size() != deviceSize)
        throw Exception("Cannot make a picture of " + std::to_string(deviceSize.width()) + " by " +
                        std::to_string(deviceSize.height()) + " pixels");
    setResolution(image, ratio);
    return image;
}

QByteArray chartPictureFile(TChart &chart, PictureFormat format, int pngScale)
{
    switch (format) {
    case PictureFormat::Png:
        return pngFile(chart, pngScale);
    case PictureFormat::Svg:
        return svgFile(chart);
    case PictureFormat::Pdf:
        return pdfFile(chart);
    }
    return {};
}

QString chartTitle(const TChart &chart)
{
    QStringList lines;
    for (int i = 0; i < chart.Title().Text().Count(); ++i)
        lines << QString::fromStdString(chart.Title().Text()[i]);
    return lines.join(QLatin1Char(' '));
}

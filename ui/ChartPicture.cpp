#include "ChartPicture.h"

#include "Exception.h"
#include "TChart.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QSvgGenerator>

namespace {

// A logical pixel is 1/96 inch, as on a screen at 100 %.
constexpr double logicalDpi = 96.0;

QImage newPicture(QSize logicalSize, qreal pixelRatio)
{
    QImage image((QSizeF(logicalSize) * pixelRatio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    const int dotsPerMeter = qRound(logicalDpi * pixelRatio / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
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

QByteArray svgFile(TChart &chart)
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
    // An SVG is mostly looked at on screens: its image is as sharp as the screen's picture.
    paintChartPicture(chart, painter, size, chart.devicePixelRatioF(), true);
    painter.end();
    return bytes;
}

QByteArray pdfFile(TChart &chart)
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

void paintChartPicture(TChart &chart, QPainter &painter, QSize logicalSize, qreal pixelRatio,
                       bool pointsAsImage)
{
    // The chart paints only itself on screen for now: the picture is taken of the widget, at
    // its size and pixel ratio there, and stands for the frame and the points alike.
    QImage picture = chart.grab().toImage();
    const QSize deviceSize = (QSizeF(logicalSize) * pixelRatio).toSize();
    // An image within a vector output is drawn scaled by whoever shows it; enlarging it here
    // would only make the file bigger.
    if (!pointsAsImage && picture.size() != deviceSize)
        picture = picture.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Points are sharp dots: a PDF keeps them exact rather than as JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.drawImage(QRectF(QPointF(), QSizeF(logicalSize)), picture);
    painter.restore();
}

QImage chartImage(TChart &chart, int scale)
{
    const qreal ratio = chart.devicePixelRatioF() * scale;
    QImage image = newPicture(chart.size(), ratio);
    {
        QPainter painter(&image);
        paintChartPicture(chart, painter, chart.size(), ratio, false);
    }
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

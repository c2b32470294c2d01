#include "saving/ChartPicture.h"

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
#include <vector>

void checkDrawable(const TChart &chart);

namespace {

// A logical pixel is 1/96 inch, as on a screen at 100 %.
constexpr double logicalDpi = 96.0;
constexpr double pointsPerPixel = 72.0 / logicalDpi;
constexpr double largestPdfPage = 14400.0;

// So that a document places the image at the chart's size on screen.
void setResolution(QImage &image, qreal pixelRatio)
{
    image.setDevicePixelRatio(pixelRatio);
    const int dotsPerMeter = qRound(logicalDpi * pixelRatio / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
}

// Paints the picture over logicalSize logical pixels at a pixel ratio, with vectors.
using PagePainter = std::function<void(QPainter &painter, qreal pixelRatio)>;

QByteArray svgFile(QSize size, const QString &title, const PagePainter &paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(), size));
    generator.setResolution(static_cast<int>(logicalDpi));
    generator.setTitle(title);
    generator.setDescription(QStringLiteral("Drawn by circle-area"));
    QPainter painter;
    if (!painter.begin(&generator))
        throw Exception("the SVG drawing cannot be made");
    paint(painter, svgImageRatio);
    painter.end();
    return bytes;
}

QByteArray pdfFile(QSize size, const QString &title, const PagePainter &paint)
{
    // A page is at most 14,400 points on a side (200 inches), as far as PDF readers must
    // show one: a bigger chart is the same picture scaled to fit.
    const double largest = std::max(size.width(), size.height()) * pointsPerPixel;
    const double fit = largest > largestPdfPage ? largestPdfPage / largest : 1.0;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("circle-area"));
    writer.setResolution(pdfImageDpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(QSizeF(size) * (pointsPerPixel * fit), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Exception("the PDF document cannot be made");
    // Drawn in logical pixels over the whole page.
    painter.setWindow(QRect(QPoint(), size));
    painter.setViewport(QRect(0, 0, writer.width(), writer.height()));
    // The points at the print resolution of the page as it is.
    paint(painter, pdfImageDpi / logicalDpi * fit);
    painter.end();
    return bytes;
}

QByteArray svgFile(const TChart &chart, const PictureProgress &progress)
{
    return svgFile(chart.size(), chartTitle(chart), [&](QPainter &painter, qreal ratio) {
        paintChartPicture(chart, painter, chart.size(), ratio, true, progress);
    });
}

QByteArray pdfFile(const TChart &chart, const PictureProgress &progress)
{
    return pdfFile(chart.size(), chartTitle(chart), [&](QPainter &painter, qreal ratio) {
        paintChartPicture(chart, painter, chart.size(), ratio, true, progress);
    });
}

QByteArray pngFile(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        // The writer's text for an error it cannot name is "Unknown error": say what failed.
        throw Exception("the PNG picture cannot be made: " +
                        (writer.error() == QImageWriter::UnknownError
                             ? std::string("the PNG encoder failed")
                             : writer.errorString().toStdString()));
    return bytes;
}

// The size of charts stacked one above the other: the widest one's width, their heights summed.
QSize chartsSize(const std::vector<const TChart *> &charts)
{
    QSize size(0, 0);
    for (const TChart *chart : charts) {
        checkDrawable(*chart);
        size.setWidth(std::max(size.width(), chart->width()));
        size.setHeight(size.height() + chart->height());
    }
    if (size.isEmpty())
        throw Exception("there is no chart to draw");
    return size;
}

// The caption's font in logical pixels, whatever the device it is drawn on.
QFont captionFont(const PictureCaption &caption)
{
    QFont font = caption.font;
    if (font.pixelSize() <= 0)
        font.setPixelSize(std::max(1, qRound(font.pointSizeF() * logicalDpi / 72.0)));
    return font;
}

constexpr int captionPadding = 6;

// Where the caption's text goes below charts of `size`; empty without a caption.
QRect captionRect(const PictureCaption &caption, QSize size)
{
    if (caption.text.isEmpty())
        return {};
    const QFontMetrics metrics(captionFont(caption));
    const int width = std::max(1, size.width() - 2 * captionPadding);
    const QRect text = metrics.boundingRect(QRect(0, 0, width, 1 << 20),
                                            Qt::TextWordWrap | Qt::AlignLeft, caption.text);
    return {captionPadding, size.height() + captionPadding, width, text.height()};
}

QSize stackedSize(const std::vector<const TChart *> &charts, const PictureCaption &caption)
{
    const QSize size = chartsSize(charts);
    const QRect text = captionRect(caption, size);
    return text.isEmpty() ? size : QSize(size.width(), text.bottom() + 1 + captionPadding);
}

void paintStacked(const std::vector<const TChart *> &charts, QPainter &painter, qreal ratio,
                  bool vectors, const PictureCaption &caption)
{
    int top = 0;
    for (const TChart *chart : charts) {
        painter.save();
        painter.translate(0, top);
        paintChartPicture(*chart, painter, chart->size(), ratio, vectors);
        painter.restore();
        top += chart->height();
    }
    const QRect text = captionRect(caption, chartsSize(charts));
    if (text.isEmpty())
        return;
    painter.save();
    painter.setFont(captionFont(caption));
    painter.setPen(caption.colour);
    painter.drawText(text, Qt::TextWordWrap | Qt::AlignLeft, caption.text);
    painter.restore();
}

} // namespace

void paintChartPicture(const TChart &chart, QPainter &painter, QSize logicalSize, qreal pixelRatio,
                       bool vectors, const PictureProgress &progress)
{
    painter.save();
    // Points are sharp dots: a PDF keeps their image exact rather than as JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    RenderOptions options;
    options.frameAsVectors = vectors;
    bool cancelled = false;
    RenderProgress watched;
    if (progress)
        watched = [&progress, &cancelled](double done) {
            cancelled = !progress(done);
            return !cancelled;
        };
    // From the model and its stored points on the chart's own thread, which is the only one
    // that changes them; the picture the chart keeps, which its drawing thread may be drawing
    // into, is not touched.
    // Laid out as the chart is on screen, scaled or not.
    const qreal scale = chart.scale();
    painter.scale(scale, scale);
    ChartRenderer::render(chart.model(), chart.chartStyle(), painter, QSizeF(logicalSize) / scale,
                          pixelRatio * scale, options, watched);
    painter.restore();
    if (cancelled)
        throw PictureCancelled();
}

void checkDrawable(const TChart &chart)
{
    if (chart.width() < 1 || chart.height() < 1)
        throw Exception("the chart is too small to draw (" + std::to_string(chart.width()) +
                        " by " + std::to_string(chart.height()) +
                        " pixels); make the window larger");
}

QImage chartImage(TChart &chart, int scale)
{
    checkDrawable(chart);
    const qreal ratio = chart.devicePixelRatioF() * std::max(1, scale);
    if (scale <= 1) {
        // The picture the chart keeps is the window's pixels already, one for one, even where a
        // fractional ratio gives the chart a row or column more or fewer than its size times
        // the ratio.
        QImage image = chart.shownPicture();
        if (image.isNull())
            throw Exception("no picture of the chart's " + std::to_string(chart.width()) + " by " +
                            std::to_string(chart.height()) +
                            " pixels can be had (not enough memory)");
        setResolution(image, ratio);
        return image;
    }
    // A renderer of its own draws the frame and every point at this resolution, from the
    // model on the chart's thread; its picture is taken as it is, without a copy.
    ChartRenderer renderer(chart.model());
    renderer.setStyle(chart.chartStyle());
    const QSize deviceSize = (QSizeF(chart.size()) * ratio).toSize();
    renderer.setTarget(chart.layoutSize(), ratio * chart.scale(), deviceSize);
    renderer.updatePicture();
    QImage image = std::move(renderer.picture());
    if (image.isNull() || image.size() != deviceSize)
        throw Exception("no picture of " + std::to_string(deviceSize.width()) + " by " +
                        std::to_string(deviceSize.height()) +
                        " pixels can be had (not enough memory)");
    setResolution(image, ratio);
    return image;
}

QByteArray chartPictureFile(TChart &chart, PictureFormat format, int pngScale,
                            const PictureProgress &progress)
{
    checkDrawable(chart);
    switch (format) {
    case PictureFormat::Png:
        return pngFile(chartImage(chart, pngScale));
    case PictureFormat::Svg:
        return svgFile(chart, progress);
    case PictureFormat::Pdf:
        return pdfFile(chart, progress);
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

QImage stackedChartsImage(const std::vector<const TChart *> &charts, int scale,
                          const PictureCaption &caption)
{
    const QSize size = stackedSize(charts, caption);
    const qreal ratio = charts.front()->devicePixelRatioF() * std::max(1, scale);
    const QSize deviceSize = (QSizeF(size) * ratio).toSize();
    QImage image(deviceSize, QImage::Format_RGB32);
    if (image.isNull())
        throw Exception("no picture of " + std::to_string(deviceSize.width()) + " by " +
                        std::to_string(deviceSize.height()) +
                        " pixels can be had (not enough memory)");
    setResolution(image, ratio);
    image.fill(charts.front()->palette().color(QPalette::Window));
    QPainter painter(&image);
    paintStacked(charts, painter, ratio, false, caption);
    painter.end();
    return image;
}

QByteArray stackedChartsFile(const std::vector<const TChart *> &charts, const QString &title,
                             PictureFormat format, int pngScale, const PictureCaption &caption)
{
    const QSize size = stackedSize(charts, caption);
    const PagePainter paint = [&](QPainter &painter, qreal ratio) {
        paintStacked(charts, painter, ratio, true, caption);
    };
    switch (format) {
    case PictureFormat::Png:
        return pngFile(stackedChartsImage(charts, pngScale, caption));
    case PictureFormat::Svg:
        return svgFile(size, title, paint);
    case PictureFormat::Pdf:
        return pdfFile(size, title, paint);
    }
    return {};
}

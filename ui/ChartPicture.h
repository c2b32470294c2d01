// Pictures of the chart outside its widget, for files and the clipboard. Every drawing of the
// chart for them goes through paintChartPicture, so that a file shows what the screen shows.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QPainter;
class TChart;

// Draws the chart as it stands on `painter`, over logicalSize logical pixels at pixelRatio
// device pixels each. With pointsAsImage, for vector outputs, the points go in as one image
// instead of one shape each, so that the file's size does not grow with their number.
void paintChartPicture(TChart &chart, QPainter &painter, QSize logicalSize, qreal pixelRatio,
                       bool pointsAsImage);

// The chart as an image of its size on screen, at its pixel ratio there times `scale`.
QImage chartImage(TChart &chart, int scale = 1);

enum class PictureFormat { Png, Svg, Pdf };

// The image inside a PDF has this many pixels to the inch, enough for print.
inline constexpr int pdfImageDpi = 300;

// The chart's picture as a file's contents. PNG: chartImage(chart, pngScale). SVG and PDF: a
// page of the chart's size on screen (a logical pixel is 1/96 inch), titled with the chart's
// title. Raises Exception if the picture cannot be encoded.
QByteArray chartPictureFile(TChart &chart, PictureFormat format, int pngScale = 1);

// The chart's title lines joined by spaces, as a document's title.
QString chartTitle(const TChart &chart);

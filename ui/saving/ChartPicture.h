// Pictures of the chart outside its widget, for files and the clipboard, drawn by the chart's
// renderer from what the chart shows, so that a file shows what the screen shows.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

class QPainter;
class TChart;

// Told how far a long picture has come, from 0 to 1; answers false to stop it, which then
// raises Exception (PictureCancelled).
using PictureProgress = std::function<bool(double done)>;

// A picture stopped by its progress' answer.
class PictureCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "the picture was cancelled"; }
};

// The errors below raise Exception whose message is the reason alone, e.g. "the chart is too
// small to draw (0 by 0 pixels); make the window larger": the caller says what it was doing.

// Draws the chart as it stands on `painter`, over logicalSize logical pixels at pixelRatio
// device pixels each. With vectors, for outputs that keep them (SVG, PDF), title, axes,
// labels, grid and shapes go in as painter calls and the points as one image of pixelRatio
// pixels a logical one, so that the file's size does not grow with their number.
void paintChartPicture(const TChart &chart, QPainter &painter, QSize logicalSize, qreal pixelRatio,
                       bool vectors, const PictureProgress &progress = {});

// The chart as an image of its size on screen, at its pixel ratio there times `scale`. At
// scale 1 the picture the chart shows, pixel for pixel; larger scales are drawn anew by the
// renderer at their resolution, as sharp as a screen of that density would show them. Raises
// Exception when the chart has no pixels or no picture of that size can be had.
QImage chartImage(TChart &chart, int scale = 1);

enum class PictureFormat { Png, Svg, Pdf };

// The image of the points inside a PDF has this many pixels to the inch, enough for print:
// three device pixels to a logical one, a whole ratio, at which the markers are laid in whole
// pixels (at 300, a ratio of 3.125, their blended edges took half as long again to draw).
inline constexpr int pdfImageDpi = 288;
// The image of the points inside an SVG has this many pixels to a logical one (1/96 inch):
// sharp on a dense screen and on a slide shown larger than the window.
inline constexpr int svgImageRatio = 2;

// The chart's picture as a file's contents. PNG: chartImage(chart, pngScale). SVG and PDF: a
// page of the chart's size on screen (a logical pixel is 1/96 inch), titled with the chart's
// title, its frame in vectors and its points as one image; a PDF page at most 14,400 points on
// a side, a bigger chart scaled to fit. Raises Exception if the picture cannot be made or
// encoded, PictureCancelled when `progress` stops it.
QByteArray chartPictureFile(TChart &chart, PictureFormat format, int pngScale = 1,
                            const PictureProgress &progress = {});

// The chart's title lines joined by spaces, as a document's title.
QString chartTitle(const TChart &chart);

// Charts one above the other, the widest one's width and their heights summed, as one picture:
// for a window of more than one plot. The image at the first chart's pixel ratio times `scale`,
// drawn by the renderer; the file as chartPictureFile makes one, titled `title`. Raise
// Exception as those do.
// With a caption, its text stands below the charts, wrapped to their width, in its font (taken
// in logical pixels) and colour.
struct PictureCaption {
    QString text;
    QFont font;
    QColor colour;
};
QImage stackedChartsImage(const std::vector<const TChart *> &charts, int scale = 1,
                          const PictureCaption &caption = {});
QByteArray stackedChartsFile(const std::vector<const TChart *> &charts, const QString &title,
                             PictureFormat format, int pngScale = 1,
                             const PictureCaption &caption = {});

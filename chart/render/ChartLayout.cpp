/*
 * Turns the model's ranges, titles, legend and settings into pixel positions for the plot, its
 * axes and their ticks. compute works inwards from the margins: titles, legend, the vertical axis'
 * labels, whose width sets the left side, then the horizontal axis' ticks, and last each axis'
 * scale and offset. The order matters, because each step spends the room the earlier ones left.
 * devicePixel and logicalPosition map values through that scale and offset, so they need a layout
 * compute has filled.
 */
#include "render/ChartLayout.h"

#include "model/TChartSeries.h"
#include "model/TPointSeries.h"
#include "render/AxisScale.h"

#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Far-away corners are held to this many pixels, which a painter can still draw.
constexpr double pixelLimit = 1e5;

// Also turns an infinite position into a limit, so that the casts to int after it get a number
// that fits.
double clampPixel(double v) { return std::clamp(v, -pixelLimit, pixelLimit); }

QString qText(const std::string &text) { return QString::fromStdString(text); }

std::string tickLabel(const AxisLayout &axis, double value)
{
    return axis.logarithmic ? AxisScale::logLabelText(value) : AxisScale::labelText(value);
}

// The labelled ticks of an axis on length pixels, no two closer than minSpacing.
std::vector<double> axisTicks(const AxisLayout &axis, const TChartAxis &settings, double length,
                              double minSpacing)
{
    if (axis.logarithmic)
        return AxisScale::logTickValues(axis.minimum, axis.maximum, length, minSpacing);
    // Only a linear axis follows the increment set by the user; 0 leaves the step to the scale.
    return AxisScale::tickValues(axis.minimum, axis.maximum, settings.DesiredIncrement(), length,
                                 minSpacing);
}

// Keeps labels[i] the text of ticks[i], so it has to run again whenever the ticks are replaced.
void labelTicks(AxisLayout &axis)
{
    axis.labels.clear();
    for (double v : axis.ticks)
        axis.labels.push_back(tickLabel(axis, v));
}

} // namespace

// Values on a logarithmic axis become exponents, 1000 giving 3. Zero and negative ones have none
// and go infinitely far below the minimum, which devicePixel then holds to the pixel limit.
double AxisLayout::transformed(double value) const
{
    if (!logarithmic)
        return value;
    return value > 0.0 ? std::log10(value) : -std::numeric_limits<double>::infinity();
}

int AxisLayout::devicePixel(double value) const
{
    // floor rather than a bare cast, which would round towards zero and put -0.3 in pixel 0
    // instead of -1.
    return static_cast<int>(std::floor(clampPixel(transformed(value) * scale + offset)));
}

// All sizes are device pixels. The font metrics must be measured in them as well, since their
// heights are added unscaled, while logical sizes are multiplied by the ratio.
ChartLayout ChartLayout::compute(const ChartModel &model, QSize deviceSize, qreal pixelRatio,
                                 const QFontMetricsF &labelMetrics,
                                 const QFontMetricsF &titleMetrics)
{
    ChartLayout layout;
    const qreal ratio = pixelRatio;
    layout.pixelRatio = ratio;
    layout.deviceSize = deviceSize;
    const int width = deviceSize.width();
    const int height = deviceSize.height();
    const DataExtent ranges = model.axisRanges();
    layout.x.minimum = ranges.minX;
    layout.x.maximum = ranges.maxX;
    layout.y.minimum = ranges.minY;
    layout.y.maximum = ranges.maxY;
    layout.x.logarithmic = model.BottomAxis().Logarithmic();
    layout.y.logarithmic = model.LeftAxis().Logarithmic();
    layout.x.title = model.BottomAxis().Title();
    layout.y.title = model.LeftAxis().Title();

    const double labelHeight = labelMetrics.height();
    layout.labelHeight = labelHeight;

    // A fortieth of the shorter side, but at least four logical pixels: 800 by 600 at a ratio of 1
    // gives 15.
    const int margin =
        std::max(static_cast<int>(std::lround(4 * ratio)), std::min(width, height) / 40);
    layout.tickLength = static_cast<int>(std::lround(4 * ratio));
    layout.gap = static_cast<int>(std::lround(3 * ratio));
    layout.markerRadius = static_cast<int>(std::lround(logicalMarkerRadius * ratio));
    // At least one pixel, as a ratio below 0.5 would round to 0.
    layout.lineWidth = std::max(1, static_cast<int>(std::lround(ratio)));

    const TStrings &title = model.Title().Text();
    double top = margin;
    layout.titleTop = top;
    layout.titleLineHeight = titleMetrics.lineSpacing();
    if (title.Count() > 0)
        top += title.Count() * layout.titleLineHeight + margin;
    // Room for half of the top label of the vertical axis.
    top = std::max(top, margin + labelHeight / 2);
    double bottom = height - margin - labelHeight - layout.tickLength - layout.gap;
    // An axis title takes a line of label text beside the axis' labels.
    if (!layout.x.title.empty()) {
        bottom -= labelHeight + layout.gap;
        layout.bottomTitleTop = height - margin - labelHeight;
    }
    double right = width - margin;

    const std::vector<TChartSeries *> &series = model.allSeries();
    const auto listed = static_cast<std::size_t>(std::count_if(
        series.begin(), series.end(), [](const TChartSeries *s) { return s->Visible(); }));
    layout.legend = QRect();
    if (model.Legend().Visible() && listed > 0) {
        layout.legendRowHeight = labelHeight * 1.2;
        double textWidth = 0.0;
        for (const TChartSeries *s : series)
            if (s->Visible())
                textWidth = std::max(textWidth, labelMetrics.horizontalAdvance(qText(s->Title())));
        // Four gaps of three logical pixels, unrounded: rounded four times they would add up.
        const int legendWidth =
            static_cast<int>(std::ceil(textWidth + labelHeight + 4 * 3 * ratio));
        const int legendHeight =
            static_cast<int>(std::ceil(listed * layout.legendRowHeight + 2 * layout.gap));
        // With a width of 800, a margin of 15 and a legend 100 wide, right goes from 785 to 670
        // and the legend starts at 685, ending one margin short of the edge.
        right -= legendWidth + margin;
        layout.legend = QRect(static_cast<int>(right) + margin, static_cast<int>(top), legendWidth,
                              legendHeight);
    }

    // The vertical axis' labels set the left margin; the horizontal axis' last label needs
    // half its width on the right.
    const double plotHeight = bottom - top;
    // Can be worked out before the left side is known, because these ticks depend only on the
    // plot's height.
    layout.y.ticks = axisTicks(layout.y, model.LeftAxis(), plotHeight, labelHeight * 1.5);
    labelTicks(layout.y);
    double labelWidth = 0.0;
    for (const std::string &label : layout.y.labels)
        labelWidth = std::max(labelWidth, labelMetrics.horizontalAdvance(qText(label)));
    double left = margin + labelWidth + layout.gap + layout.tickLength;
    if (!layout.y.title.empty()) {
        layout.leftTitleLeft = margin;
        left += labelHeight + layout.gap;
    }
    // The widest label the horizontal axis may show sets how far apart its labels stand: of a
    // linear axis those at its ends, of a logarithmic one any of its decades.
    double widestX = 0.0;
    if (layout.x.logarithmic) {
        // A spacing of 0 asks for no thinning: the plot's width, which decides which decades are
        // dropped, is not settled yet.
        for (double v : AxisScale::logTickValues(layout.x.minimum, layout.x.maximum, 1.0, 0.0))
            widestX =
                std::max(widestX, labelMetrics.horizontalAdvance(qText(tickLabel(layout.x, v))));
    } else {
        widestX =
            std::max(labelMetrics.horizontalAdvance(qText(AxisScale::labelText(layout.x.minimum))),
                     labelMetrics.horizontalAdvance(qText(AxisScale::labelText(layout.x.maximum))));
    }
    // Half the label hangs over the plot's right end, so a label 40 wide keeps that end 20 further
    // in than the margin.
    right = std::min(right, width - margin - widestX / 2);
    // The model's minimum margins are logical pixels and can only narrow the plot, never widen it.
    left = std::max(left, model.MinimumPlotLeft() * ratio);
    right = std::min(right, width - model.MinimumPlotRight() * ratio);
    if (model.SquarePlot()) {
        // Whole pixels first, so that the sides come out equal to the pixel.
        const long wholeLeft = std::lround(left);
        const long wholeTop = std::lround(top);
        const long across = std::lround(right) - wholeLeft;
        const long down = std::lround(bottom) - wholeTop;
        const long side = std::min(across, down);
        // Centres the square in the room: 600 across and 500 down give a side of 500 and move left
        // by 50. An odd remainder leaves its extra pixel on the right.
        left = static_cast<double>(wholeLeft + (across - side) / 2);
        right = left + static_cast<double>(side);
        top = static_cast<double>(wholeTop + (down - side) / 2);
        bottom = top + static_cast<double>(side);
        // The vertical ticks were spaced for the full height, so a shorter plot needs them chosen
        // and labelled anew.
        if (down != side) {
            layout.y.ticks = axisTicks(layout.y, model.LeftAxis(), bottom - top, labelHeight * 1.5);
            labelTicks(layout.y);
        }
    }
    // Left until here because the spacing needs the final width, after the square has been cut.
    layout.x.ticks =
        axisTicks(layout.x, model.BottomAxis(), right - left, widestX + 4 * layout.gap);
    labelTicks(layout.x);
    // Minor ticks where the closest two stand at least three lines' widths apart.
    const double minorSpacing = 3.0 * layout.lineWidth + 1.0;
    if (layout.x.logarithmic)
        layout.x.minorTicks = AxisScale::logMinorTickValues(layout.x.minimum, layout.x.maximum,
                                                            right - left, minorSpacing);
    if (layout.y.logarithmic)
        layout.y.minorTicks = AxisScale::logMinorTickValues(layout.y.minimum, layout.y.maximum,
                                                            bottom - top, minorSpacing);

    // A QRect made from two corners includes both, hence the -1: sides at 100 and 700 give pixels
    // 100 to 699, a width of 600.
    layout.plot =
        QRect(QPoint(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top))),
              QPoint(static_cast<int>(std::lround(right)) - 1,
                     static_cast<int>(std::lround(bottom)) - 1));
    // Margins that leave no room end in an empty rectangle, whose width and height of 0 also keep
    // the marker inset below from applying.
    if (layout.plot.width() < 2 || layout.plot.height() < 2)
        layout.plot = QRect();

    layout.x.firstPixel = layout.plot.left();
    layout.x.lastPixel = layout.plot.right();
    // The vertical axis runs upwards from the bottom pixel, so its scale comes out negative.
    layout.y.firstPixel = layout.plot.bottom();
    layout.y.lastPixel = layout.plot.top();
    // Markers at the edges of data that sets the axes are to show whole.
    bool inflate = false;
    for (const TChartSeries *s : series)
        if (const TPointSeries *points = s->asPointSeries())
            inflate = inflate || (points->drawsPoints() && points->Pointer().InflateMargins());
    const int r = layout.markerRadius;
    // The inset takes a radius from each end, and the width test makes sure that more than two
    // radii remain between them.
    if (inflate && model.BottomAxis().Automatic() && layout.plot.width() > 4 * r) {
        layout.x.firstPixel += r;
        layout.x.lastPixel -= r;
    }
    if (inflate && model.LeftAxis().Automatic() && layout.plot.height() > 4 * r) {
        layout.y.firstPixel -= r;
        layout.y.lastPixel += r;
    }
    for (AxisLayout *axis : {&layout.x, &layout.y}) {
        const double low = axis->transformed(axis->minimum);
        const double high = axis->transformed(axis->maximum);
        // Needs a maximum above the minimum, and on a logarithmic axis a minimum above 0, or the
        // division has no finite result.
        axis->scale = (axis->lastPixel - axis->firstPixel) / (high - low);
        // The 0.5 makes the floor in devicePixel round to the nearest pixel. A range of 0 to 10 on
        // pixels 100 to 600 has scale 50 and offset 100.5, so 3 gives 250.5 and lands on 250.
        axis->offset = axis->firstPixel - low * axis->scale + 0.5;
    }
    return layout;
}

QRect ChartLayout::logicalPlot(qreal ratio) const
{
    const QRect &p = plot;
    // Both corners are inclusive and rounded down, so each device pixel of the plot falls in a
    // logical pixel of the result: 101 to 700 at a ratio of 2 becomes 50 to 350.
    return QRect(QPoint(static_cast<int>(std::floor(p.left() / ratio)),
                        static_cast<int>(std::floor(p.top() / ratio))),
                 QPoint(static_cast<int>(std::floor(p.right() / ratio)),
                        static_cast<int>(std::floor(p.bottom() / ratio))));
}

int ChartLayout::logicalPosition(bool horizontal, double value, qreal ratio) const
{
    const AxisLayout &a = horizontal ? x : y;
    if (ratio == 1.0)
        return a.devicePixel(value);
    // Takes the offset's 0.5 off again and rounds only after dividing. At a ratio of 2 an exact
    // position of 250.6 gives 125.3 and so 125, where rounding to 251 first would give 126.
    return static_cast<int>(
        std::floor(clampPixel(a.transformed(value) * a.scale + a.offset - 0.5) / ratio + 0.5));
}

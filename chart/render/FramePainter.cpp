#include "render/FramePainter.h"

#include "model/ChartModel.h"
#include "model/TChartSeries.h"
#include "render/ChartColour.h"
#include "render/ChartLayout.h"
#include "render/PainterCanvas.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

QString qText(const std::string &text) { return QString::fromStdString(text); }

// A line of the frame, lineWidth device pixels wide; the cosmetic pen at one.
QPen framePen(const QColor &colour, int lineWidth, Qt::PenStyle style = Qt::SolidLine)
{
    // Width 0 stays one device pixel under any scale on the painter, such as the one set for
    // vector output.
    if (lineWidth <= 1)
        return QPen(colour, 0, style);
    return QPen(QBrush(colour), lineWidth, style, Qt::FlatCap, Qt::MiterJoin);
}

// A frame of w device pixels just inside rect.
void frameRect(QPainter &painter, const QRect &rect, int w, const QColor &colour)
{
    painter.fillRect(QRect(rect.topLeft(), QSize(rect.width(), w)), colour);
    painter.fillRect(QRect(QPoint(rect.left(), rect.bottom() - w + 1), QSize(rect.width(), w)),
                     colour);
    painter.fillRect(QRect(QPoint(rect.left(), rect.top() + w), QSize(w, rect.height() - 2 * w)),
                     colour);
    painter.fillRect(
        QRect(QPoint(rect.right() - w + 1, rect.top() + w), QSize(w, rect.height() - 2 * w)),
        colour);
}

// In the painter's current font: a row for each series shown, its mark and its title.
void legendRows(QPainter &painter, const ChartModel &model, const ChartLayout &layout,
                const ChartStyle &style)
{
    const QRect &box = layout.legend;
    if (box.isNull())
        return;
    painter.save();
    const int w = layout.lineWidth;
    // The legend is drawn in the chart's own colours, as its frame and labels are: text on
    // background, whatever the palette.
    painter.fillRect(box, style.background);
    frameRect(painter, box, w, style.text);
    const double row = layout.legendRowHeight;
    const double swatch = row * 0.6;
    double y = box.top() + layout.gap;
    const QFont font = painter.font();
    for (const TChartSeries *series : model.allSeries()) {
        if (!series->Visible())
            continue;
        const QRectF mark(box.left() + layout.gap, y + (row - swatch) / 2, swatch, swatch);
        {
            PainterCanvas canvas(painter, layout, font, style.text);
            canvas.setClippedToPlot(false);
            series->paintLegendMark(canvas, {mark.left(), mark.top(), mark.right(), mark.bottom()});
        }
        painter.setPen(style.text);
        painter.drawText(QRectF(mark.right() + 2 * layout.gap, y, box.right() - mark.right(), row),
                         Qt::AlignLeft | Qt::AlignVCenter, qText(series->Title()));
        y += row;
    }
    painter.restore();
}

} // namespace

void FramePainter::paint(QPainter &painter, const ChartModel &model, const ChartLayout &l,
                         const ChartStyle &style, const FrameFonts &fonts)
{
    paintBackground(painter, model, l, style, fonts);
    if (l.plot.isValid()) {
        // The series below the first point series belong to the frame.
        PainterCanvas canvas(painter, l, fonts.label, style.text);
        const TBrush &wall = model.BackWall().Brush();
        canvas.setTextBackground(wall.Style() == bsSolid ? toQColor(wall.Color())
                                                         : style.background);
        paintSeries(canvas, model, 0, model.firstPointSeries());
    }
    legendRows(painter, model, l, style);
}

void FramePainter::paintSeries(PainterCanvas &canvas, const ChartModel &model, int from, int to)
{
    // Indices count hidden series too; from must not be negative nor to exceed the series count,
    // and an empty range paints nothing.
    for (int i = from; i < to; ++i)
        if (const TChartSeries *series = model.Series(i); series->Visible())
            series->paint(canvas);
}

void FramePainter::paintLegend(QPainter &painter, const ChartModel &model, const ChartLayout &l,
                               const ChartStyle &style, const FrameFonts &fonts)
{
    // As the background leaves the painter: its label font once there is a plot, else the
    // title's.
    painter.save();
    // The renderer opens a new painter for the legend, which starts with default hints and font.
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(l.plot.isValid() ? fonts.label : fonts.title);
    legendRows(painter, model, l, style);
    painter.restore();
}

void FramePainter::paintBackground(QPainter &painter, const ChartModel &model, const ChartLayout &l,
                                   const ChartStyle &style, const FrameFonts &fonts)
{
    painter.fillRect(QRect(QPoint(0, 0), l.deviceSize), style.background);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const TStrings &title = model.Title().Text();
    painter.setFont(fonts.title);
    painter.setPen(style.text);
    for (int i = 0; i < title.Count(); ++i)
        painter.drawText(
            QRectF(0, l.titleTop + i * l.titleLineHeight, l.deviceSize.width(), l.titleLineHeight),
            Qt::AlignHCenter | Qt::AlignTop, qText(title[i]));

    if (l.plot.isValid()) {
        const TBrush &wall = model.BackWall().Brush();
        if (wall.Style() == bsSolid)
            painter.fillRect(l.plot, toQColor(wall.Color()));

        // Lines of w device pixels: a line at pixel p covers p - w / 2 to p - w / 2 + w - 1,
        // as the painter lays a wide pen.
        const int w = l.lineWidth;
        painter.setPen(framePen(QColor(192, 192, 192), w, Qt::DotLine));
        for (double v : l.x.ticks) {
            const int px = l.x.devicePixel(v);
            if (w <= 1)
                painter.drawLine(px, l.plot.top(), px, l.plot.bottom());
            else
                painter.drawLine(QPointF(px, l.plot.top()), QPointF(px, l.plot.bottom() + 1));
        }
        for (double v : l.y.ticks) {
            const int py = l.y.devicePixel(v);
            if (w <= 1)
                painter.drawLine(l.plot.left(), py, l.plot.right(), py);
            else
                painter.drawLine(QPointF(l.plot.left(), py), QPointF(l.plot.right() + 1, py));
        }

        // The wall's frame runs just outside the plotting area, the axes along its left and
        // bottom sides, the ticks outwards.
        const QRect &p = l.plot;
        // Frame, ticks and their labels in the text's colour, so that they read on the palette's
        // background as the titles do.
        const QColor ink = style.text;
        frameRect(painter, p.adjusted(-w, -w, w, w), w, ink);
        painter.setPen(QPen(ink, 0));
        painter.setBrush(Qt::NoBrush);
        painter.setFont(fonts.label);
        const QFontMetricsF metrics(fonts.label, painter.device());
        const double labelHeight = l.labelHeight;
        for (std::size_t i = 0; i < l.x.ticks.size(); ++i) {
            const int px = l.x.devicePixel(l.x.ticks[i]);
            painter.fillRect(QRect(px - w / 2, p.bottom() + 1, w, l.tickLength), ink);
            const QString text = qText(l.x.labels[i]);
            const double w = metrics.horizontalAdvance(text);
            painter.drawText(
                QRectF(px - w, l.plot.bottom() + 1 + l.tickLength + l.gap, 2 * w, labelHeight),
                Qt::AlignHCenter | Qt::AlignTop, text);
        }
        for (std::size_t i = 0; i < l.y.ticks.size(); ++i) {
            const int py = l.y.devicePixel(l.y.ticks[i]);
            painter.fillRect(QRect(p.left() - l.tickLength, py - w / 2, l.tickLength, w), ink);
            const QString text = qText(l.y.labels[i]);
            const double right = l.plot.left() - 1 - l.tickLength - l.gap;
            painter.drawText(QRectF(0, py - labelHeight, right, 2 * labelHeight),
                             Qt::AlignRight | Qt::AlignVCenter, text);
        }
        // Minor ticks, half as long, without labels or grid lines.
        const int minorLength = std::max(1, l.tickLength / 2);
        for (double v : l.x.minorTicks)
            painter.fillRect(QRect(l.x.devicePixel(v) - w / 2, p.bottom() + 1, w, minorLength),
                             ink);
        for (double v : l.y.minorTicks)
            painter.fillRect(
                QRect(p.left() - minorLength, l.y.devicePixel(v) - w / 2, minorLength, w), ink);

        // The axes' titles: centred under the horizontal axis' labels, and turned upwards left
        // of the vertical axis' labels, centred on the plot.
        painter.setPen(style.text);
        if (!l.x.title.empty())
            painter.drawText(QRectF(p.left(), l.bottomTitleTop, p.width(), labelHeight),
                             Qt::AlignHCenter | Qt::AlignTop, qText(l.x.title));
        if (!l.y.title.empty()) {
            painter.save();
            painter.translate(l.leftTitleLeft, p.bottom() + 1);
            painter.rotate(-90.0);
            painter.drawText(QRectF(0, 0, p.height(), labelHeight), Qt::AlignHCenter | Qt::AlignTop,
                             qText(l.y.title));
            painter.restore();
        }
    }
}

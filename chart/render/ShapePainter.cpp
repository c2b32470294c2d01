#include "render/ShapePainter.h"

#include "model/TChartShape.h"
#include "render/ChartColour.h"
#include "render/ChartLayout.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

void ShapePainter::paint(QPainter &painter, const ChartLayout &layout, const TChartShape &shape)
{
    const double x0 = layout.x.devicePixel(shape.X0());
    const double x1 = layout.x.devicePixel(shape.X1());
    const double y0 = layout.y.devicePixel(shape.Y0());
    const double y1 = layout.y.devicePixel(shape.Y1());
    const QRectF box(QPointF(std::min(x0, x1), std::min(y0, y1)),
                     QPointF(std::max(x0, x1), std::max(y0, y1)));

    painter.save();
    painter.setClipRect(layout.plot);
    // Unsmoothed, so that an outline has exactly its pen's colour, while the pen is a whole
    // number of device pixels wide; smoothed when it is not, so that it keeps its weight.
    const double width = shape.Pen().Width() * layout.pixelRatio;
    painter.setRenderHint(QPainter::Antialiasing, width != std::floor(width));
    QPen pen(toQColor(shape.Pen().Color()));
    pen.setWidthF(width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(shape.Brush().Style() == bsSolid ? QBrush(toQColor(shape.Brush().Color()))
                                                      : QBrush());
    if (shape.Style() == chasCircle)
        painter.drawEllipse(box);
    else
        painter.drawRect(box);
    painter.restore();
}

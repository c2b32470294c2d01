// What a chart takes from where it is shown, for the renderer and the frame it paints.
#pragma once

#include <QColor>
#include <QFont>

// The font of its labels and legend (the title's font takes its family unless the title names
// one), the colours of background and text, and the resolution at which sizes in points become
// logical pixels.
struct ChartStyle {
    QFont font;
    QColor background = Qt::white;
    QColor text = Qt::black;
    qreal logicalDpi = 96.0;

    bool operator==(const ChartStyle &) const = default;
};

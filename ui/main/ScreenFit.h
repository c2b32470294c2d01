// Where the main window opens and how large: at the design's place and size wherever they fit
// the screen's available area (the screen less its panels), to the pixel; on a smaller screen
// (a laptop at 150 %, say) inside that area and made smaller to fit, with the fixed-width left
// column kept and the chart's side scaled as the design has it, so that every control is within
// reach.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

struct WindowPlacement {
    QPoint frameTopLeft; // where the window's frame begins, as QWidget::move() takes it
    QSize clientSize;
    bool operator==(const WindowPlacement &) const = default;
};

// The placement of a window designed at `design` (its frame's top-left and its client size)
// whose frame adds `frame` around the client, within `available`. `fixedWidth` of the client's
// width stays as it is when the window is made smaller; the rest keeps its proportion to the
// client's height.
WindowPlacement fitToArea(const WindowPlacement &design, const QMargins &frame,
                          const QRect &available, int fixedWidth);

// Places and sizes `window` as fitToArea says for its screen, before it is first shown.
void fitToScreen(QWidget &window, int fixedWidth);

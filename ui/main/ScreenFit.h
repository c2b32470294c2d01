// Where a window opens and how large. The main window: at the design's place and size wherever
// they fit the screen's available area (the screen less its panels), to the pixel; on a smaller
// screen (a laptop at 200 %, say) inside that area with the design scaled as a whole, fonts,
// controls and chart together, so that every control is in sight and in reach. The windows
// beside it: as large as they ask where there is room, else as the area allows, beside the main
// window rather than over its controls.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

struct WindowPlacement {
    QPoint frameTopLeft; // where the window's frame begins, as QWidget::move() takes it
    QSize clientSize;
    // How much the design is scaled to fit.
    double scale = 1.0;
    bool operator==(const WindowPlacement &) const = default;
};

// The largest scale at which a client of `design` with `frame` around it fits `available`.
double fittingScale(QSize design, const QMargins &frame, const QRect &available);

// The placement of a window designed at `design` (its frame's top-left and its client size)
// whose frame adds `frame` around the client, within `available`, at `wanted` times the
// design's size, or smaller where that does not fit.
WindowPlacement fitToArea(const WindowPlacement &design, const QMargins &frame,
                          const QRect &available, double wanted = 1.0);

// A window that asks for `wanted` (its client) opened beside the main window, whose frame is
// `main`: its size within `available` less its frame, to the main window's right where it
// fits there, else to its left, else at the area's right edge, made narrower (down to
// `smallest`) where that keeps it clear of the main window's controls, which end at
// `controlsRight` (its count box and Run); as high as the main window's top where it can be.
WindowPlacement placeBeside(QSize wanted, const QMargins &frame, const QRect &main,
                            const QRect &available, int controlsRight = 0,
                            QSize smallest = QSize());

// The frame the window system puts around `window`, or the one it is expected to, before the
// window is first shown.
QMargins expectedFrame(QWidget &window);

// Places and sizes a window beside `main` as placeBeside says, before it is first shown, clear
// of `controls` (the main window's column of controls) where it can be.
void openBeside(QWidget &window, const QWidget &main, const QWidget *controls = nullptr);

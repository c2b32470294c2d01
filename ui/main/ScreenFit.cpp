/*
 * Works out window placements as arithmetic on rectangles and applies them to widgets. fitToArea
 * scales a design into an area, while placeBeside keeps scale 1 and picks a side of another
 * window. Both size the client by the room left inside the frame, then shift the framed window
 * into the area. openBeside feeds placeBeside from live widgets and applies the result.
 */
#include "main/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Where a length `size` starting at `at` goes to lie within `start` .. `start + length`.
int within(int at, int size, int start, int length)
{
    // The outer max wins when `size` exceeds `length`: at 192, size 1000 in 0 .. 800 gives
    // min(192, -200), then 0, so the near edge stays in sight.
    return std::max(start, std::min(at, start + length - size));
}

QSize room(const QMargins &frame, const QRect &available)
{
    // At least 1 each way, so a frame larger than the area still gives a positive size and scale.
    return {std::max(1, available.width() - frame.left() - frame.right()),
            std::max(1, available.height() - frame.top() - frame.bottom())};
}

} // namespace

double fittingScale(QSize design, const QMargins &frame, const QRect &available)
{
    const QSize space = room(frame, available);
    // The tighter direction decides: 947 x 723 in a room of 960 x 510 gives min(1.014, 0.705). The
    // result exceeds 1 where there is room to spare.
    return std::min(static_cast<double>(space.width()) / std::max(1, design.width()),
                    static_cast<double>(space.height()) / std::max(1, design.height()));
}

WindowPlacement fitToArea(const WindowPlacement &design, const QMargins &frame,
                          const QRect &available, double wanted)
{
    const double scale = std::min(wanted, fittingScale(design.clientSize, frame, available));
    const QSize space = room(frame, available);
    const QSize client = scale == 1.0
        ? design.clientSize
        : QSize(std::min(space.width(),
                         static_cast<int>(std::lround(design.clientSize.width() * scale))),
                std::min(space.height(),
                         static_cast<int>(std::lround(design.clientSize.height() * scale))));
    const QSize outer = client.grownBy(frame);
    return {
        QPoint(within(design.frameTopLeft.x(), outer.width(), available.x(), available.width()),
               within(design.frameTopLeft.y(), outer.height(), available.y(), available.height())),
        client, scale};
}

WindowPlacement placeBeside(QSize wanted, const QMargins &frame, const QRect &main,
                            const QRect &available, int controlsRight, QSize smallest)
{
    QSize client = wanted.boundedTo(room(frame, available));
    QSize outer = client.grownBy(frame);
    const int areaRight = available.x() + available.width();
    int x = 0;
    if (main.x() + main.width() + outer.width() <= areaRight) {
        x = main.x() + main.width();
    } else if (main.x() - outer.width() >= available.x()) {
        x = main.x() - outer.width();
    } else {
        x = areaRight - outer.width();
        // Narrower, as far as it may be, to leave the count box and Run in sight.
        const int clear = areaRight - controlsRight - frame.left() - frame.right();
        // With controls ending at 449, an area of 0 .. 1366 and no side frame, `clear` is 917: a
        // window 1000 wide would start at 366, so it becomes 917 wide at 449. A default `smallest`
        // has width -1, which leaves `clear > 0` to keep the width positive.
        if (controlsRight > 0 && x < controlsRight && clear >= smallest.width() && clear > 0) {
            client.setWidth(clear);
            outer = client.grownBy(frame);
            x = controlsRight;
        }
    }
    x = within(x, outer.width(), available.x(), available.width());
    const int y = within(main.y(), outer.height(), available.y(), available.height());
    return {QPoint(x, y), client, 1.0};
}

QMargins expectedFrame(QWidget &window)
{
    // Before the window is first shown a window system with a window manager may not know its
    // frame yet: there a title bar of the style's height is assumed.
    window.winId(); // the window system's window, not shown yet
    const QMargins known =
        window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
    // Null margins count as not known yet, so a window that truly has no frame also goes on to the
    // assumption below.
    if (!known.isNull())
        return known;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {};
    return {0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0};
}

void openBeside(QWidget &window, const QWidget &main, const QWidget *controls)
{
    QScreen *screen = main.screen();
    if (screen == nullptr)
        return;
    // Comes before expectedFrame, whose winId() call creates the native window.
    window.setScreen(screen);
    const int controlsRight =
        controls != nullptr ? controls->mapToGlobal(QPoint(controls->width(), 0)).x() : 0;
    const WindowPlacement placed =
        placeBeside(window.size(), expectedFrame(window), main.frameGeometry(),
                    screen->availableGeometry(), controlsRight, window.minimumSizeHint());
    window.resize(placed.clientSize);
    window.move(placed.frameTopLeft);
}

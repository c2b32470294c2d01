#include "main/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

WindowPlacement fitToArea(const WindowPlacement &design, const QMargins &frame,
                          const QRect &available, int fixedWidth)
{
    const int roomWidth = available.width() - frame.left() - frame.right();
    const int roomHeight = available.height() - frame.top() - frame.bottom();
    QSize client = design.clientSize;
    if (client.width() > roomWidth || client.height() > roomHeight) {
        // The side beside the fixed column keeps its proportion to the height.
        const int scaled = std::max(0, design.clientSize.width() - fixedWidth);
        const auto widthFor = [&](int height) {
            return fixedWidth +
                static_cast<int>(std::lround(static_cast<double>(scaled) * height /
                                             design.clientSize.height()));
        };
        int height = std::min(client.height(), std::max(1, roomHeight));
        int width = widthFor(height);
        if (width > roomWidth) {
            width = std::max(1, roomWidth);
            if (scaled > 0 && width > fixedWidth)
                height =
                    std::min(height,
                             static_cast<int>(std::lround(static_cast<double>(width - fixedWidth) *
                                                          design.clientSize.height() / scaled)));
        }
        client = QSize(width, height);
    }

    const QSize outer(client.width() + frame.left() + frame.right(),
                      client.height() + frame.top() + frame.bottom());
    const auto within = [](int at, int size, int start, int length) {
        return std::max(start, std::min(at, start + length - size));
    };
    return {
        QPoint(within(design.frameTopLeft.x(), outer.width(), available.x(), available.width()),
               within(design.frameTopLeft.y(), outer.height(), available.y(), available.height())),
        client};
}

namespace {

// The frame the window system puts around the window. Before the window is first shown a window
// system with a window manager may not know it yet: there a title bar of the style's height is
// assumed.
QMargins expectedFrame(QWidget &window)
{
    window.winId(); // the window system's window, not shown yet
    const QMargins known =
        window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
    if (!known.isNull())
        return known;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {};
    return {0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0};
}

} // namespace

void fitToScreen(QWidget &window, int fixedWidth)
{
    QScreen *screen = window.screen();
    if (screen == nullptr)
        return;
    const WindowPlacement design{window.pos(), window.size()};
    const WindowPlacement fitted =
        fitToArea(design, expectedFrame(window), screen->availableGeometry(), fixedWidth);
    if (fitted == design)
        return;
    window.resize(fitted.clientSize);
    window.move(fitted.frameTopLeft);
}

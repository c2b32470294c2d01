/*
 * Holds one zoom level out of a fixed list and changes it through setLevel, which picks the
 * nearest offered level, updates the three actions and calls the window's apply function. The
 * actions arrive through step or the Actual Size handler, and only these tell chosen_, so a level
 * set by code is applied without passing for the user's choice. scaleLaidOut is a static helper
 * for a window's apply function and reads no zoom state.
 */
#include "controls/WindowZoom.h"

#include "TChart.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstddef>

const std::vector<double> &WindowZoom::levels()
{
    // Must stay in ascending order, which step and showState rely on, and must contain 1.0, which
    // Actual Size sets and setLevel starts from.
    static const std::vector<double> offered{0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                             1.25, 1.5,  1.75, 2.0, 2.5, 3.0};
    return offered;
}

WindowZoom::WindowZoom(QWidget &window, std::function<void(double)> apply)
    : QObject(&window),
      apply_(std::move(apply)),
      in_(new QAction(QStringLiteral("Zoom In"), this)),
      out_(new QAction(QStringLiteral("Zoom Out"), this)),
      actual_(new QAction(QStringLiteral("Actual Size"), this))
{
    in_->setShortcuts({QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    out_->setShortcuts(QKeySequence::ZoomOut);
    actual_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0));
    in_->setObjectName(QStringLiteral("zoomIn"));
    out_->setObjectName(QStringLiteral("zoomOut"));
    actual_->setObjectName(QStringLiteral("actualSize"));
    for (QAction *action : {in_, out_, actual_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        window.addAction(action);
    }
    connect(in_, &QAction::triggered, this, [this] { step(1); });
    connect(out_, &QAction::triggered, this, [this] { step(-1); });
    connect(actual_, &QAction::triggered, this, [this] {
        if (setLevel(1.0) && chosen_)
            chosen_(level_);
    });
    showState();
}

bool WindowZoom::setLevel(double level)
{
    // For 0.7 the search goes from 1.0 to 0.5 and on to 0.67, which stays, as 0.75 is farther off.
    // A NaN compares false each time and so gives 1.0.
    double nearest = 1.0;
    for (double offered : levels())
        if (std::abs(offered - level) < std::abs(nearest - level))
            nearest = offered;
    if (nearest == level_)
        return false;
    // The level and the actions are up to date before the window is told, so apply_ can ask for
    // either.
    level_ = nearest;
    showState();
    apply_(level_);
    return true;
}

void WindowZoom::step(int by)
{
    const std::vector<double> &offered = levels();
    // Finds the index of the present level, 5 for 1.0, from which a step of 1 leads to 1.1. Past
    // either end of the list nothing happens.
    std::size_t at = 0;
    while (at + 1 < offered.size() && offered[at] < level_)
        ++at;
    const auto next = static_cast<std::ptrdiff_t>(at) + by;
    if (next < 0 || next >= static_cast<std::ptrdiff_t>(offered.size()))
        return;
    if (setLevel(offered[static_cast<std::size_t>(next)]) && chosen_)
        chosen_(level_);
}

void WindowZoom::showState()
{
    in_->setEnabled(level_ < levels().back());
    out_->setEnabled(level_ > levels().front());
    actual_->setEnabled(level_ != 1.0);
}

void WindowZoom::addTo(QMenu &menu) const
{
    menu.addSeparator();
    menu.addAction(in_);
    menu.addAction(out_);
    menu.addAction(actual_);
}

void WindowZoom::scaleLaidOut(QWidget &window, const QFont &base,
                              const std::vector<TChart *> &charts, double from, double to)
{
    // A font sized in pixels has a point size of -1, so it is scaled by its pixels, down to no
    // less than 1.
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * to);
    else
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(base.pixelSize() * to))));
    window.setFont(font);
    for (TChart *chart : charts) {
        chart->setFont(base);
        chart->setScale(to);
    }
    // Scaled from the present size, which keeps a size the user gave: a width of 760 going from
    // 1.0 to 1.25 becomes 950.
    QSize size = (QSizeF(window.size()) * (to / from)).toSize();
    const QScreen *screen = window.screen();
    if (screen == nullptr) {
        window.resize(size);
        return;
    }
    const QMargins frame =
        window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
    const QRect available = screen->availableGeometry();
    window.resize(size.boundedTo(available.size().shrunkBy(frame)));
    // Grown, it is moved back inside the area where it would stand out of it.
    const QRect outer = window.frameGeometry();
    // right() is the last column inside the area, hence the + 1. The left edge is applied last, so
    // it wins if both cannot be met.
    const int x =
        std::max(available.left(), std::min(outer.x(), available.right() + 1 - outer.width()));
    const int y =
        std::max(available.top(), std::min(outer.y(), available.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != outer.topLeft())
        window.move(x, y);
}

/*
 * Computes places by letting each aligned control cut its strip from one shrinking rectangle.
 * AlignControls() goes through the alignments in a fixed order and place() takes each strip, so
 * later controls see only what earlier ones left.
 */
#include "controls/Alignment.h"

#include <algorithm>
#include <array>

namespace {

// The space still free, as edges; it may turn inside out when the controls do not fit.
struct FreeSpace {
    // Right and bottom lie just past the last pixel, unlike QRect's own right() and bottom().
    int left, top, right, bottom;

    int width() const { return std::max(0, right - left); }
    int height() const { return std::max(0, bottom - top); }
};

QRect place(FreeSpace &space, TAlign align, const QRect &bounds)
{
    switch (align) {
    case alTop: {
        const QRect placed(space.left, space.top, space.width(), bounds.height());
        space.top += bounds.height();
        return placed;
    }
    case alBottom: {
        // The edge moves first, because the control's top is the new edge.
        space.bottom -= bounds.height();
        return QRect(space.left, space.bottom, space.width(), bounds.height());
    }
    case alLeft: {
        const QRect placed(space.left, space.top, bounds.width(), space.height());
        space.left += bounds.width();
        return placed;
    }
    case alRight: {
        space.right -= bounds.width();
        return QRect(space.right, space.top, bounds.width(), space.height());
    }
    case alClient:
        return QRect(space.left, space.top, space.width(), space.height());
    case alNone:
        break;
    }
    return bounds;
}

} // namespace

std::vector<QRect> AlignControls(const QRect &clientRect,
                                 const std::vector<AlignedControl> &controls)
{
    std::vector<QRect> places;
    places.reserve(controls.size());
    // Unaligned controls keep these bounds, as the loops below never reach them.
    for (const AlignedControl &control : controls)
        places.push_back(control.bounds);

    FreeSpace space{clientRect.x(), clientRect.y(), clientRect.x() + clientRect.width(),
                    clientRect.y() + clientRect.height()};
    // In 100 by 80, a top control 20 high and a left one 30 wide leave the client 70 by 60 at (30,
    // 20).
    static constexpr std::array order{alTop, alBottom, alLeft, alRight, alClient};
    for (const TAlign align : order) {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].align == align)
                places[i] = place(space, align, controls[i].bounds);
        }
    }
    return places;
}

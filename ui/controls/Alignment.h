// How a container places its aligned child controls: a control aligned to an edge keeps its
// height (top, bottom) or width (left, right) and takes the full length of that edge of the
// space still free; a client-aligned control fills what is left; the others stay where they
// are. A pure function, so it is tested without any window.
#pragma once

#include <QRect>

#include <vector>

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct AlignedControl {
    TAlign align = alNone;
    QRect bounds; // the control's current place and size in its parent
};

// The places of `controls`, index for index, inside `clientRect`. Controls are placed by
// alignment: top ones first, then bottom, left, right and client ones last, each group in list
// order. An edge-aligned control keeps its own size even where the space left is too small for
// it; a length taken from the space left is never negative.
std::vector<QRect> AlignControls(const QRect &clientRect,
                                 const std::vector<AlignedControl> &controls);

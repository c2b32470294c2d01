// The font of the main window's design, "MS Sans Serif" at 11 pixels, with the installed
// families that stand in for it where it is missing: a Latin one, then a Korean one.
#pragma once

#include <QFont>

// The design's font, with its stand-ins named after it: 11 pixels at the design's 96 dots per
// inch and at any lower font DPI, in proportion above it (17 pixels at 144).
QFont designFont(qreal logicalDpi = 96);

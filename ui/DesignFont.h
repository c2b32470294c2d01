// The font of the main window's design, "MS Sans Serif" at 11 pixels, with the installed
// families that stand in for it where it is missing: a Latin one, then a Korean one.
#pragma once

#include <QFont>

// The design's font, with its stand-ins named after it.
QFont designFont();

// The one place where the program's 0x00BBGGRR colours become Qt's 0xAARRGGBB pixels and back.
#pragma once

#include "Colour.h"

#include <QColor>
#include <QRgb>

inline QRgb toQRgb(TColor c)
{
    return qRgb(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu),
                static_cast<int>((c >> 16) & 0xFFu));
}

inline QColor toQColor(TColor c) { return QColor(toQRgb(c)); }

inline TColor toTColor(const QColor &c)
{
    return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 |
        static_cast<TColor>(c.blue()) << 16;
}

// The one place where the program's 0x00BBGGRR colours become Qt's 0xAARRGGBB pixels and back.
#pragma once

#include "Colour.h"

#include <QColor>
#include <QRgb>

#include <algorithm>
#include <cmath>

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

// How far apart two colours stand for the eye, as WCAG measures it: from 1 (the same) to 21
// (black on white). Text wants 4.5 at least, other marks 3.
inline double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
            0.0722 * linear(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

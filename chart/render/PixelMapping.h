// How axis values become device pixels, for whatever draws points by the layout's axes
// (ChartLayout::pixelMapping gives it, PointsLayer draws with it).
#pragma once

// Axis values to device pixels: pixel = value * scale + offset, the offsets already holding
// the half pixel that rounds to the nearest pixel.
struct PixelMapping {
    double xScale = 1.0;
    double xOffset = 0.0;
    double yScale = 1.0;
    double yOffset = 0.0;
};

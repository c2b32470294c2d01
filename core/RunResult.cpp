/*
 * Turns an inside count into an area, its percentage error and their text.
 */
#include "RunResult.h"

#include "Conversions.h"
#include "internal/FloatRounding.h"

#include <cmath>

float estimatedArea(std::int32_t inside, std::int32_t points)
{
    return roundToSingle(4.0 * (static_cast<double>(inside) / points));
}

float errorPercent(float area)
{
    // Pi is rounded like the area, so an area equal to it gives exactly 0.
    const float pi = roundToSingle(4.0 * std::atan(1.0));
    return roundToSingle(100.0 * (std::fabs(static_cast<double>(area) - pi) / pi));
}

std::string resultText(float value) { return FloatToStrF(value, ffFixed, 10, 5); }

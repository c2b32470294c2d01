/*
 * Estimates pi from random points: each point's coordinates come from two generator calls, and the
 * share falling inside the unit circle, times four, gives the area. The generator's shuffle table
 * and last output persist between runs, while the seed is handed in by the caller, so results
 * depend on earlier calls as well as on the seed.
 */
#include "OneCallRun.h"

#include "Conversions.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "internal/FloatRounding.h"

#include <cmath>

namespace one_call {

namespace {

std::int32_t shuffleTable[32];
std::int32_t lastOutput;

constexpr std::int32_t multiplier = 16807;
constexpr std::int32_t modulus = 2147483647;
constexpr std::int32_t schrageQuotient = modulus / multiplier;
constexpr std::int32_t schrageRemainder = modulus % multiplier;
constexpr std::int32_t slotDivisor = 1 + (modulus - 1) / 32;
constexpr double scale = 1.0 / modulus;
constexpr double threshold = 0.99999988;
constexpr float clampValue = 1.0f - 0x1p-23f;

// Multiplies modulo 2147483647 without leaving 32 bits, for s from 1 to modulus - 1. For s =
// 127773, k is 1 and the difference -2836, so adding the modulus gives 2147480811.
inline std::int32_t step(std::int32_t s)
{
    const std::int32_t k = s / schrageQuotient;
    std::int32_t next = multiplier * (s - k * schrageQuotient) - schrageRemainder * k;
    if (next < 0)
        next += modulus;
    return next;
}

void fillTable(std::int32_t &seed)
{
    // Negating as unsigned avoids overflow for the lowest integer. Seed -5 becomes 5; zero, or a
    // positive seed met before the first fill, becomes 1.
    const auto negated = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(seed));
    seed = negated < 1 ? 1 : negated;
    // The first eight steps are discarded; the rest fill slots 31 down to 0.
    for (int j = 32 + 8 - 1; j >= 0; --j) {
        seed = step(seed);
        if (j < 32)
            shuffleTable[j] = seed;
    }
    lastOutput = shuffleTable[0];
}

std::string fixedText(float value) { return FloatToStrF(value, ffFixed, 10, 5); }

} // namespace

float RandomUniform(std::int32_t &seed)
{
    if (seed <= 0 || lastOutput == 0)
        fillTable(seed);
    seed = step(seed);
    // The previous output picks the slot, always 0 to 31.
    const std::int32_t slot = lastOutput / slotDivisor;
    lastOutput = shuffleTable[slot];
    shuffleTable[slot] = seed;
    const double product = static_cast<double>(lastOutput) * scale;
    // Rounding to single could otherwise yield 1.0.
    if (product > threshold)
        return clampValue;
    return roundToSingle(product);
}

void runEstimation(WindowOperations &window)
{
    std::int32_t seed = runSeed;
    std::int32_t inside = 0;
    const std::int32_t n = StrToInt(window.pointCountText());
    if (n < 1)
        throw Exception("The number of points must be a whole number from 1 to 2147483647");
    window.setProgressMax(n);
    if (window.pointCount() > 0)
        window.clearPoints();
    const std::string noLabel;
    std::int32_t untilEventPass = 0;
    for (std::int32_t index = 0; index < n; ++index) {
        // x must be drawn before y to keep the sequence.
        const float x = roundToSingle(2.0 * RandomUniform(seed) - 1.0);
        const float y = roundToSingle(2.0 * RandomUniform(seed) - 1.0);
        const bool isInside = isInsideUnitCircle(x, y);
        inside += isInside;
        window.addPoint(x, y, noLabel, isInside ? insideColour : outsideColour);
        // Fires at index 0, then every pointsPerEventPass points.
        if (untilEventPass-- == 0) {
            untilEventPass = pointsPerEventPass - 1;
            window.processMessages();
            window.setProgressPosition(index);
        }
    }
    const float area = roundToSingle(4.0 * (static_cast<double>(inside) / n));
    window.appendResultLine(insideCountPrefix + IntToStr(inside));
    window.appendResultLine(areaPrefix + fixedText(area));
    const float pi = roundToSingle(4.0 * std::atan(1.0));
    const float error = roundToSingle(100.0 * (std::fabs(static_cast<double>(area) - pi) / pi));
    window.appendResultLine(errorPrefix + fixedText(error));
    window.setProgressPosition(0);
}

} // namespace one_call

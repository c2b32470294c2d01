#include "EstimationRun.h"

#include "Conversions.h"
#include "Exception.h"
#include "FloatRounding.h"
#include "RandomUniform.h"
#include "RunResult.h"

void RunEstimation(WindowOperations &window)
{
    std::int32_t seed = runSeed;
    std::int32_t inside = 0;

    const std::int32_t n = StrToInt(window.pointCountText());
    // A count of 0 would divide by zero and a negative one would count down through the whole
    // 32-bit range; refuse both as plainly as a text that is no number.
    if (n < 1)
        throw Exception("The number of points must be a whole number from 1 to 2147483647");

    window.setProgressMax(n);
    if (window.pointCount() > 0)
        window.clearPoints();

    const std::string noLabel;
    // Counts down to the next event pass, due at the points 0, 100, 200, ...
    std::int32_t untilEventPass = 0;
    for (std::int32_t index = 0; index < n; ++index) {
        const float x = roundToSingle(2.0 * RandomUniform(seed) - 1.0);
        const float y = roundToSingle(2.0 * RandomUniform(seed) - 1.0);
        const bool isInside = isInsideUnitCircle(x, y);
        inside += isInside;
        window.addPoint(x, y, noLabel, isInside ? insideColour : outsideColour);
        if (untilEventPass-- == 0) {
            untilEventPass = pointsPerEventPass - 1;
            window.processMessages();
            window.setProgressPosition(index);
        }
    }

    const float area = estimatedArea(inside, n);
    window.appendResultLine(insideCountPrefix + IntToStr(inside));
    window.appendResultLine(areaPrefix + resultText(area));
    const float error = errorPercent(area);
    window.appendResultLine(errorPrefix + resultText(error));
    window.appendResult({n, inside, area, error});
    window.setProgressPosition(0);
}

/*
 * Turns a recorded curve into CSV text, working out each row's n from its position, since the
 * curve stores counts alone. Bands come through the cache, so the two quantiles are computed once
 * for each distinct n.
 */
#include "ConvergenceTable.h"

#include "ConvergenceSampling.h"
#include "Conversions.h"
#include "RunResult.h"

CountBand BandCache::band(std::int32_t n)
{
    const auto found = bands_.find(n);
    if (found != bands_.end())
        return found->second;
    const CountBand band = insideCountBand(n);
    bands_.emplace(n, band);
    return band;
}

void appendConvergenceRows(std::string &out, const ConvergenceCurve &curve, BandCache &bands)
{
    const auto grid = convergence::samplingGrid();
    const std::size_t gridBelow = convergence::gridValuesBelow(curve.points);
    const std::string run = std::to_string(curve.run);
    for (std::size_t i = 0; i < curve.inside.size(); ++i) {
        // For 3 points gridBelow is 2: rows 0 and 1 take n = 1 and 2 from the grid, and row 2
        // takes 3, the run's last n.
        const std::int32_t n = i < gridBelow ? grid[i] : curve.points;
        const std::int32_t inside = curve.inside[i];
        const float estimate = estimatedArea(inside, n);
        const CountBand band = bands.band(n);
        out += run;
        out += ',';
        out += IntToStr(n);
        out += ',';
        out += IntToStr(inside);
        out += ',';
        out += resultText(estimate);
        out += ',';
        out += resultText(errorPercent(estimate));
        out += ',';
        out += resultText(estimatedArea(band.low, n));
        out += ',';
        out += resultText(estimatedArea(band.high, n));
        out += '\n';
    }
}

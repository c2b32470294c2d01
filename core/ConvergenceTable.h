// A convergence curve as CSV rows, one a sampled n:
//     run,n,inside,estimate,error_percent,band_low,band_high
// estimate and error_percent read as the result lines show them (fixed point, five decimals);
// band_low and band_high are the band's end counts as estimates, formatted the same way, so a
// run whose count lies in the band reads between the two.
#pragma once

#include "BinomialBand.h"
#include "ConvergenceRecorder.h"

#include <string>
#include <unordered_map>

inline constexpr char convergenceCsvHeader[] =
    "run,n,inside,estimate,error_percent,band_low,band_high\n";

// The band of every n asked for, computed once: the curves of runs of one count share their n.
class BandCache {
public:
    CountBand band(std::int32_t n);

private:
    std::unordered_map<std::int32_t, CountBand> bands_;
};

// Appends the rows of `curve` (none for a curve without values) to `out`.
void appendConvergenceRows(std::string &out, const ConvergenceCurve &curve, BandCache &bands);

/*
 * Turns the runs and the summary of an experiment into text. summaryFields alone settles keys,
 * labels, number formats and order; the CSV header, CSV row, JSON object and text lines are loops
 * over its result, so a field added there reaches all four. A statistic that does not exist
 * travels as an empty string, which each writer renders in its own way. Per-run rows bypass the
 * fields and are joined directly.
 */
#include "ExperimentTable.h"

#include "Conversions.h"
#include "RunResult.h"

#include <algorithm>
#include <cmath>

namespace {

std::string decimals(double value, int digits) { return FloatToStrF(value, ffFixed, 17, digits); }

std::string statistic(double value) { return decimals(value, 8); }

// Keeps a missing value apart from a measured zero, which would print as 0.00000000.
std::string statistic(const std::optional<double> &value)
{
    return value ? statistic(*value) : std::string();
}

std::string countText(std::int64_t value) { return std::to_string(value); }

std::string percent(double share) { return decimals(100.0 * share, 2); }

// Four significant digits, in exponent form below 0.001: a p-value of 3e-12 says something that
// 0.0000 hides. From FloatToStrF, which every toolchain has (the page's lacks a floating-point
// std::to_chars).
std::string probability(double value)
{
    // Negated so that NaN ends here too, along with zero and negative values, before the
    // logarithm.
    if (!(value > 0))
        return "0";
    int exponent = static_cast<int>(std::floor(std::log10(value)));
    // The decimals grow as the value shrinks: 0.0123 has exponent -2 and gets 3 + 2 = 5 of them,
    // 0.01230.
    if (exponent >= -3)
        return decimals(value, std::max(0, 3 - exponent));
    std::string mantissa = decimals(value / std::pow(10.0, exponent), 3);
    // A mantissa below 10 has its point second, so only a rounded-up one starts this way:
    // 0.00099996 gives 9.9996, then 10.000, and ends as 1.000e-03.
    if (mantissa.starts_with("10")) {
        // Rounded up to the next power of ten.
        ++exponent;
        mantissa = "1.000";
    }
    // The exponent is still negative here, at most -3 after the step up, so the minus sign can be
    // fixed text and only the size needs padding to two digits.
    const std::string digits = std::to_string(-exponent);
    return mantissa + "e-" + (digits.size() < 2 ? "0" : "") + digits;
}

// A test's statistic, degrees of freedom and p-value; empty where there is no test.
std::string statisticText(const std::optional<TheoryTest> &test)
{
    return test ? decimals(test->statistic, 4) : std::string();
}

std::string degreesText(const std::optional<TheoryTest> &test)
{
    return test ? countText(test->degrees) : std::string();
}

std::string probabilityText(const std::optional<TheoryTest> &test)
{
    return test ? probability(test->pValue) : std::string();
}

std::string areaText(std::int32_t inside, std::int32_t points)
{
    return resultText(estimatedArea(inside, points));
}

} // namespace

// The columns must stay in the order of runResultsCsvHeader, a separate literal. The error is
// computed from the area itself, not from its printed text.
std::string runResultCsvRow(std::int64_t run, std::int32_t points, std::int32_t inside)
{
    const float area = estimatedArea(inside, points);
    return std::to_string(run) + ',' + IntToStr(points) + ',' + IntToStr(inside) + ',' +
        resultText(area) + ',' + resultText(errorPercent(area)) + '\n';
}

// Needs at least one run: the shares divide by the number of runs, and 0 / 0 would print as NaN.
std::vector<SummaryField> summaryFields(const ExperimentSummary &summary)
{
    const auto runs = static_cast<double>(summary.runs);
    // Decides the bound's field as well: without a correlation there is nothing to hold against
    // it, so both stay empty. With 100 runs the bound is 2 / 10 = 0.2000.
    const std::optional<double> &lagOne = summary.lagOneCorrelation;
    // Entries follow SummaryField's member order; where the last member is left out, the value
    // goes into JSON unquoted.
    return {
        {"points", "points per run", countText(summary.points)},
        {"runs", "runs", countText(summary.runs)},
        {"mean", "mean", statistic(summary.mean)},
        {"standard_deviation", "SD (divisor M - 1)", statistic(summary.standardDeviation)},
        {"expected_standard_deviation", "expected SD (sigma)",
         statistic(summary.expectedStandardDeviation)},
        {"standard_error", "standard error of the mean", statistic(summary.standardError)},
        {"mean_minus_pi", "mean - pi", statistic(summary.meanMinusPi)},
        {"mean_z", "z of the mean", decimals(summary.meanTest.statistic, 4)},
        {"mean_p_value", "z's p-value", probability(summary.meanTest.pValue)},
        {"variance_chi_square", "variance chi-square", statisticText(summary.varianceTest)},
        {"variance_degrees", "variance d.f.", degreesText(summary.varianceTest)},
        {"variance_p_value", "variance p-value", probabilityText(summary.varianceTest)},
        {"histogram_chi_square", "histogram chi-square", statisticText(summary.histogramTest)},
        {"histogram_degrees", "histogram d.f.", degreesText(summary.histogramTest)},
        {"histogram_p_value", "histogram p-value", probabilityText(summary.histogramTest)},
        {"lag_one_correlation", "lag-1 correlation", lagOne ? decimals(*lagOne, 4) : std::string()},
        {"lag_one_bound", "lag-1 bound +-2/sqrt(M)",
         lagOne ? decimals(2 / std::sqrt(runs), 4) : std::string()},
        {"band_low", "band (at least 95 %) from", areaText(summary.band.low, summary.points)},
        {"band_high", "band (at least 95 %) to", areaText(summary.band.high, summary.points)},
        {"runs_in_band", "runs in the band", countText(summary.runsInBand)},
        {"share_in_band_percent", "share in the band (%)",
         percent(static_cast<double>(summary.runsInBand) / runs)},
        {"share_in_band_error_percent", "its standard error (%)",
         percent(summary.shareInBandError)},
        {"expected_share_in_band_percent", "expected share in band (%)",
         percent(summary.expectedShareInBand)},
        {"runs_holding_pi", "intervals holding pi", countText(summary.runsHoldingPi)},
        {"share_holding_pi_percent", "share holding pi (%)",
         percent(static_cast<double>(summary.runsHoldingPi) / runs)},
        {"expected_share_holding_pi_percent", "expected holding pi (%)",
         percent(summary.expectedShareHoldingPi)},
        {"smallest", "smallest estimate", areaText(summary.smallestInside, summary.points)},
        {"largest", "largest estimate", areaText(summary.largestInside, summary.points)},
        {"total_points", "total points", countText(summary.totalPoints)},
        {"way", "runs drawn", std::string(runWayKey(summary.way)), true},
        {"seed", "seed", summary.seed ? std::to_string(*summary.seed) : std::string(), true},
    };
}

// Takes the keys from a placeholder summary, which works because the list of fields is the same
// whatever the summary holds; missing statistics empty a value but never drop its field.
std::string summaryCsvHeader()
{
    ExperimentSummary any;
    // The values are computed along with the keys and then discarded; one run keeps the shares
    // from dividing by zero.
    any.runs = 1;
    any.points = 1;
    std::string header;
    for (const SummaryField &field : summaryFields(any)) {
        if (!header.empty())
            header += ',';
        header += field.key;
    }
    return header + '\n';
}

std::string summaryCsvRow(const ExperimentSummary &summary)
{
    std::string row;
    for (const SummaryField &field : summaryFields(summary)) {
        // Relies on the first field, the points, never being empty: otherwise its comma would be
        // lost and every column would shift. Later empty values still get their comma.
        if (!row.empty())
            row += ',';
        row += field.value;
    }
    return row + '\n';
}

std::string summaryJson(const ExperimentSummary &summary)
{
    std::string json = "{";
    for (const SummaryField &field : summaryFields(summary)) {
        // The opening brace is already there, so a size above 1 means that a field has been
        // written.
        if (json.size() > 1)
            json += ',';
        json += '"';
        // Keys and values are written without escaping, so neither may hold a quote or a
        // backslash.
        json += field.key;
        json += "\":";
        // Tested before the quoting, so that a missing seed becomes null and not an empty string.
        if (field.value.empty())
            json += "null";
        else if (field.quoted)
            json += '"' + field.value + '"';
        else
            json += field.value;
    }
    return json + "}\n";
}

std::string summaryText(const ExperimentSummary &summary)
{
    std::string text;
    for (const SummaryField &field : summaryFields(summary)) {
        text += field.label;
        text += ": ";
        text += field.value.empty() ? std::string("none") : field.value;
        text += '\n';
    }
    return text;
}

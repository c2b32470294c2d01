/*
 * Turns run results and summaries into text. summaryFields() is the one list that the CSV header,
 * the CSV row, the JSON object and the text lines are built from, so a field added or moved there
 * changes in each of them alike. Values are formatted there too; the writers join strings and
 * treat an empty value as a missing number.
 */
#include "ExperimentTable.h"

#include "Conversions.h"
#include "RunResult.h"

namespace {

std::string decimals(double value, int digits) { return FloatToStrF(value, ffFixed, 17, digits); }

std::string statistic(double value) { return decimals(value, 8); }

std::string statistic(const std::optional<double> &value)
{
    return value ? statistic(*value) : std::string();
}

std::string countText(std::int64_t value) { return std::to_string(value); }

std::string areaText(std::int32_t inside, std::int32_t points)
{
    return resultText(estimatedArea(inside, points));
}

} // namespace

std::string runResultCsvRow(std::int64_t run, std::int32_t points, std::int32_t inside)
{
    // The error is computed from this single-precision area, not afresh from the counts, so the
    // two columns agree.
    const float area = estimatedArea(inside, points);
    return std::to_string(run) + ',' + IntToStr(points) + ',' + IntToStr(inside) + ',' +
        resultText(area) + ',' + resultText(errorPercent(area)) + '\n';
}

std::vector<SummaryField> summaryFields(const ExperimentSummary &summary)
{
    const auto runs = static_cast<double>(summary.runs);
    // Subtracting the chance of at most low - 1 keeps low itself in the share, matching the
    // inclusive test that counts runsInBand.
    const double expectedShare = insideCountAtMost(summary.points, summary.band.high) -
        insideCountAtMost(summary.points, summary.band.low - 1);
    return {
        {"points", "points per run", countText(summary.points)},
        {"runs", "runs", countText(summary.runs)},
        {"mean", "mean", statistic(summary.mean)},
        {"standard_deviation", "standard deviation", statistic(summary.standardDeviation)},
        {"expected_standard_deviation", "expected standard deviation",
         statistic(summary.expectedStandardDeviation)},
        {"standard_error", "standard error of the mean", statistic(summary.standardError)},
        {"mean_minus_pi", "mean - pi", statistic(summary.meanMinusPi)},
        {"band_low", "95 % band from", areaText(summary.band.low, summary.points)},
        {"band_high", "95 % band to", areaText(summary.band.high, summary.points)},
        {"runs_in_band", "runs in the band", countText(summary.runsInBand)},
        {"share_in_band_percent", "share in the band (%)",
         decimals(100.0 * static_cast<double>(summary.runsInBand) / runs, 2)},
        {"expected_share_in_band_percent", "expected share in the band (%)",
         decimals(100.0 * expectedShare, 2)},
        {"smallest", "smallest estimate", areaText(summary.smallestInside, summary.points)},
        {"largest", "largest estimate", areaText(summary.largestInside, summary.points)},
        {"total_points", "total points", countText(summary.totalPoints)},
    };
}

std::string summaryCsvHeader()
{
    ExperimentSummary any;
    // Only the keys are used, but the values are computed as well: the share divides by runs, and
    // points serves as N, so neither may be 0.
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
        // Works because the first field, points, always has text; an empty first value would lose
        // its comma.
        if (!row.empty())
            row += ',';
        // Written without quotes, so no value may contain a comma. A missing number leaves its
        // column empty, which keeps the later ones aligned with the header.
        row += field.value;
    }
    return row + '\n';
}

std::string summaryJson(const ExperimentSummary &summary)
{
    std::string json = "{";
    for (const SummaryField &field : summaryFields(summary)) {
        // The opening brace already makes the size 1, so the first field gets no comma.
        if (json.size() > 1)
            json += ',';
        json += '"';
        json += field.key;
        json += "\":";
        // Values go in unquoted as JSON numbers, so a field holding words would break the object.
        json += field.value.empty() ? std::string("null") : field.value;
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

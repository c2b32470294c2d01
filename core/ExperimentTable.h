// An experiment as text: its per-run rows (the columns and numbers of the results file) and its
// summary as a CSV row, a JSON object or lines of text, the same fields in the same order in all
// three. Numbers are written without regard to the locale.
#pragma once

#include "ExperimentStatistics.h"

#include <string>
#include <vector>

inline constexpr char runResultsCsvHeader[] = "run,points,inside,area,error_percent\n";

// One row of the results file: run,points,inside,area,error_percent, area and error as the result
// lines show them.
std::string runResultCsvRow(std::int64_t run, std::int32_t points, std::int32_t inside);

struct SummaryField {
    // The CSV column and JSON key.
    const char *key;
    // The words of the text form.
    const char *label;
    // The number as text; empty where there is none (the spread of a single run).
    std::string value;
    // A name or a number too long for every reader's numbers (a seed): quoted in JSON.
    bool quoted = false;
};

// mean, standard_deviation, expected_standard_deviation, standard_error and mean_minus_pi with
// eight decimals; the tests against theory, statistics with four decimals and p-values with four
// significant digits; the band's ends, smallest and largest as the result lines show an area;
// shares in percent with two decimals, each beside the share Binomial(N, pi/4) expects; last,
// how the runs were drawn (runWayKey) and the independent runs' seed.
std::vector<SummaryField> summaryFields(const ExperimentSummary &summary);

std::string summaryCsvHeader();
std::string summaryCsvRow(const ExperimentSummary &summary);
// One object on one line, with null where a field has no number.
std::string summaryJson(const ExperimentSummary &summary);
// "label: value" lines ("none" where a field has no number).
std::string summaryText(const ExperimentSummary &summary);

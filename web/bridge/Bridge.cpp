// What the page's scripts call: a few C functions over the core, nothing computed here that the
// core does not compute for the desktop and the command line. The main job's runs go through
// PageWindow in the page's worker; the experiments' runs and statistics, the convergence curves
// and the files' text come from the core's own types, written as circle-area-cli writes them.

#include "BinomialBand.h"
#include "ConvergenceRecorder.h"
#include "ConvergenceSampling.h"
#include "ConvergenceTable.h"
#include "ConvergenceTracking.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "ExperimentRunner.h"
#include "ExperimentStatistics.h"
#include "ExperimentTable.h"
#include "PhiloxStream.h"
#include "RunResult.h"
#include "UniformGenerator.h"
#include "bridge/PageWindow.h"

#include <emscripten.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The text the last call handed out: valid until the next call that returns text.
std::string &handedText()
{
    static std::string text;
    return text;
}

const char *handOut(std::string text)
{
    handedText() = std::move(text);
    return handedText().c_str();
}

// A number for JSON: the shortest text that reads back as the same double.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

struct MainJob {
    PageWindow window;
    ConvergenceRecorder recorder{20};
    BandCache bands;
    struct Row {
        std::int64_t run;
        std::int32_t points;
        std::int32_t inside;
    };
    std::vector<Row> rows;
};

MainJob &mainJob()
{
    static MainJob job;
    return job;
}

// A curve as JSON: its n, estimates, errors, band and the expected error at each sample, and
// the last sample's numbers as the result lines write them.
std::string curveJson(const ConvergenceCurve &curve, BandCache &bands, bool open)
{
    const std::vector<std::int32_t> counts = convergence::sampledCounts(curve.points);
    std::string n, estimate, error, low, high, expected;
    for (std::size_t i = 0; i < curve.inside.size(); ++i) {
        const std::int32_t at = counts[i];
        const float area = estimatedArea(curve.inside[i], at);
        const CountBand band = bands.band(at);
        const char *comma = i == 0 ? "" : ",";
        n += comma + std::to_string(at);
        estimate += comma + number(area);
        error += comma + number(errorPercent(area));
        low += comma + number(estimatedArea(band.low, at));
        high += comma + number(estimatedArea(band.high, at));
        expected += comma + number(expectedErrorPercent(at));
    }
    std::string json = "{\"run\":" + std::to_string(curve.run) +
        ",\"points\":" + std::to_string(curve.points) +
        ",\"cutShort\":" + (curve.cutShort ? "true" : "false") +
        ",\"open\":" + (open ? "true" : "false") + ",\"n\":[" + n + "],\"estimate\":[" + estimate +
        "],\"error\":[" + error + "],\"bandLow\":[" + low + "],\"bandHigh\":[" + high +
        "],\"expectedError\":[" + expected + "]";
    if (!curve.inside.empty()) {
        const std::int32_t at = counts[curve.inside.size() - 1];
        const float area = estimatedArea(curve.inside.back(), at);
        const CountBand band = bands.band(at);
        json += ",\"last\":{\"n\":" + std::to_string(at) +
            ",\"estimate\":" + quoted(resultText(area)) +
            ",\"error\":" + quoted(resultText(errorPercent(area))) +
            ",\"bandLow\":" + quoted(resultText(estimatedArea(band.low, at))) +
            ",\"bandHigh\":" + quoted(resultText(estimatedArea(band.high, at))) + "}";
    }
    return json + "}";
}

std::string summaryFieldsJson(const ExperimentSummary &summary)
{
    std::string json = "[";
    for (const SummaryField &field : summaryFields(summary)) {
        if (json.size() > 1)
            json += ',';
        json += "{\"key\":" + quoted(field.key) + ",\"label\":" + quoted(field.label) +
            ",\"value\":" + quoted(field.value) + "}";
    }
    return json + "]";
}

} // namespace

extern "C" {

// The count a run takes from `text`, or 0 with the reason in caLastError().
EMSCRIPTEN_KEEPALIVE std::int32_t caAcceptedCount(const char *text)
{
    try {
        return acceptedPointCount(text);
    } catch (const Exception &e) {
        handOut(e.what());
        return 0;
    }
}

EMSCRIPTEN_KEEPALIVE const char *caLastError() { return handedText().c_str(); }

// One run of the main job, on the process's generator as the window's and the command line's
// runs: 1 when done, 0 when refused (the reason in caLastError(), nothing changed).
EMSCRIPTEN_KEEPALIVE int caRun(const char *countText)
{
    MainJob &job = mainJob();
    job.window.setCountText(countText);
    try {
        runEstimationTracked(job.window, job.recorder);
    } catch (const Exception &e) {
        handOut(e.what());
        return 0;
    }
    const ConvergenceCurve &curve = job.recorder.curves().back();
    job.rows.push_back({curve.run, curve.points, curve.inside.back()});
    return 1;
}

// Runs the main job's code on a generator of its own, through a quiet window, so that the browser
// has compiled it at its best before the first run: a function running when that is done goes
// on in the first, plainer code until it is called again. Nothing the page's runs draw changes.
EMSCRIPTEN_KEEPALIVE void caPrepare()
{
    PageWindow window;
    window.setQuiet(true);
    window.setCountText("20000");
    ConvergenceRecorder recorder(0);
    UniformGenerator generator;
    for (int i = 0; i < 8; ++i) {
        ConvergenceTracking tracking(window, recorder);
        runEstimation(tracking, generator);
    }
}

// The runs so far as circle-area-cli --format csv writes them.
EMSCRIPTEN_KEEPALIVE const char *caResultsCsv()
{
    std::string csv = runResultsCsvHeader;
    for (const MainJob::Row &row : mainJob().rows)
        csv += runResultCsvRow(row.run, row.points, row.inside);
    return handOut(std::move(csv));
}

// The kept curves (the latest 20 runs) as circle-area-cli --convergence writes them.
EMSCRIPTEN_KEEPALIVE const char *caConvergenceCsv()
{
    MainJob &job = mainJob();
    std::string csv = convergenceCsvHeader;
    for (const ConvergenceCurve &curve : job.recorder.curves())
        appendConvergenceRows(csv, curve, job.bands);
    return handOut(std::move(csv));
}

// The latest kept curve, or the innermost open one while a run goes on, as JSON ("null" for
// none).
EMSCRIPTEN_KEEPALIVE const char *caLatestCurve()
{
    MainJob &job = mainJob();
    if (job.recorder.openRuns() > 0)
        return handOut(
            curveJson(job.recorder.openCurve(job.recorder.openRuns() - 1), job.bands, true));
    if (job.recorder.curves().empty())
        return handOut("null");
    return handOut(curveJson(job.recorder.curves().back(), job.bands, false));
}

// Every kept curve, the oldest first, as a JSON array.
EMSCRIPTEN_KEEPALIVE const char *caKeptCurves()
{
    MainJob &job = mainJob();
    std::string json = "[";
    for (const ConvergenceCurve &curve : job.recorder.curves()) {
        if (json.size() > 1)
            json += ',';
        json += curveJson(curve, job.bands, false);
    }
    return handOut(json + "]");
}

// Experiments that restart the sequence at every run, as circle-area-cli --repeat does.
EMSCRIPTEN_KEEPALIVE ExperimentRunner *caRestartingNew(std::int32_t points)
{
    try {
        return new ExperimentRunner(points);
    } catch (const Exception &e) {
        handOut(e.what());
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE void caRestartingFree(ExperimentRunner *runner) { delete runner; }

// Up to `runs` more runs; their counts inside go to `inside`, which has room for them.
EMSCRIPTEN_KEEPALIVE int caRestartingRun(ExperimentRunner *runner, int runs, std::int32_t *inside)
{
    const std::atomic<bool> never{false};
    int done = 0;
    runner->run(runs, never, [&](std::span<const std::int32_t> batch) {
        for (const std::int32_t count : batch)
            inside[done++] = count;
    });
    return done;
}

// Independent runs first ... first + count - 1 of `points` points of the stream of the seed
// (seedHigh * 2^32 + seedLow), each a pure function of the seed and its number: their counts
// inside go to `inside`.
EMSCRIPTEN_KEEPALIVE void caIndependentRuns(std::uint32_t seedLow, std::uint32_t seedHigh,
                                            double first, int count, std::int32_t points,
                                            std::int32_t *inside)
{
    const PhiloxStream stream(std::uint64_t(seedHigh) << 32 | seedLow);
    const auto firstRun = static_cast<std::uint64_t>(first);
    for (int i = 0; i < count; ++i)
        inside[i] = stream.countInside(firstRun + i, points).inside;
}

// The statistics of an experiment's runs of `points` points.
EMSCRIPTEN_KEEPALIVE ExperimentStatistics *caStatisticsNew(std::int32_t points)
{
    return new ExperimentStatistics(points);
}

// The runs are independent, of the seed (seedHigh * 2^32 + seedLow), as the files then say.
EMSCRIPTEN_KEEPALIVE void caStatisticsSetIndependent(ExperimentStatistics *statistics,
                                                     std::uint32_t seedLow, std::uint32_t seedHigh)
{
    statistics->setWay(RunWay::independent, std::uint64_t(seedHigh) << 32 | seedLow);
}

EMSCRIPTEN_KEEPALIVE void caStatisticsFree(ExperimentStatistics *statistics) { delete statistics; }

EMSCRIPTEN_KEEPALIVE void caStatisticsAdd(ExperimentStatistics *statistics,
                                          const std::int32_t *inside, int count)
{
    statistics->reserve(static_cast<std::size_t>(statistics->runs() + count));
    for (int i = 0; i < count; ++i)
        statistics->add(inside[i]);
}

// The summary's fields (key, label, value as the files write it), the histogram and the
// running mean, as JSON.
EMSCRIPTEN_KEEPALIVE const char *caStatisticsJson(const ExperimentStatistics *statistics,
                                                  int maxBins, int maxMeanPoints)
{
    const std::optional<ExperimentSummary> summary = statistics->summary();
    if (!summary)
        return handOut("null");
    std::string json = "{\"fields\":" + summaryFieldsJson(*summary);
    const Histogram histogram = statistics->histogram(static_cast<std::size_t>(maxBins));
    json += ",\"valuesPerBin\":" + std::to_string(histogram.valuesPerBin) + ",\"bins\":[";
    for (std::size_t i = 0; i < histogram.bins.size(); ++i) {
        const HistogramBin &bin = histogram.bins[i];
        json += (i == 0 ? "[" : ",[") + number(bin.low) + ',' + number(bin.high) + ',' +
            std::to_string(bin.runs) + ',' + number(bin.expectedRuns) + ']';
    }
    json += "],\"mean\":[";
    const auto mean = statistics->runningMean(static_cast<std::size_t>(maxMeanPoints));
    for (std::size_t i = 0; i < mean.size(); ++i)
        json += (i == 0 ? "[" : ",[") + std::to_string(mean[i].runs) + ',' + number(mean[i].mean) +
            ',' + number(mean[i].low) + ',' + number(mean[i].high) + ']';
    return handOut(json + "]}");
}

// The summary as circle-area-cli --repeat M --summary --format csv writes it.
EMSCRIPTEN_KEEPALIVE const char *caStatisticsSummaryCsv(const ExperimentStatistics *statistics)
{
    const std::optional<ExperimentSummary> summary = statistics->summary();
    return handOut(summaryCsvHeader() + (summary ? summaryCsvRow(*summary) : std::string()));
}

// The runs as circle-area-cli --repeat M --format csv writes them.
EMSCRIPTEN_KEEPALIVE const char *caStatisticsRunsCsv(const ExperimentStatistics *statistics)
{
    std::string csv = runResultsCsvHeader;
    std::int64_t run = 0;
    for (const std::int32_t inside : statistics->insideCounts())
        csv += runResultCsvRow(++run, statistics->points(), inside);
    return handOut(std::move(csv));
}

} // extern "C"

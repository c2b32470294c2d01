// What --points costs circle-area-cli: a run through the terminal window with and without the
// points file (on /dev/null, so that the disk does not count), timed alternately in the same
// iteration so that both see the same machine. Counters: nanoseconds per point of each and
// their ratio, with the formatting threads the tool starts here and with none. Then the same
// with a real file (in CIRCLE_AREA_BENCH_DIR, else the current folder), beside plain writes of
// as many bytes to another file of that folder, as `dd` makes them.
//
// The formatters PointsWriter starts were chosen by these runs (10,000,000 points, side by side):
// formatting a point costs about one and a half times drawing it; four formatters with two
// blocks each gave 1.5 to 1.7 times the run without points on two cores (2.3 to 2.8 with one
// formatter, 1.5 to 1.9 with six of one block each) and 1.3 to 1.6 on eight (1.7 to 1.9 with six
// of one block); with more than eight cores eight formatters wrote 35-38 ns a point against
// 41-51 with four.

#include "ConvergenceTracking.h"
#include "EstimationRun.h"
#include "OutputFile.h"
#include "PointsWriter.h"
#include "RunSeries.h"
#include "ShortestFloat.h"
#include "TerminalWindow.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void pointsOverRun(benchmark::State &state, unsigned formatters)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::ostringstream results;
    TerminalWindow plain(results, nullptr);
    plain.setCountText(std::to_string(n));

    OutputFile devNull(open("/dev/null", O_WRONLY | O_CLOEXEC), true);
    PointsWriter points(devNull, formatters);
    TerminalWindow withPoints(results, nullptr);
    withPoints.setCountText(std::to_string(n));
    withPoints.setPointsWriter(&points);

    std::chrono::duration<double, std::nano> runTime{0};
    std::chrono::duration<double, std::nano> pointsTime{0};
    double pointsProcessor = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runEstimation(plain);
        const auto middle = std::chrono::steady_clock::now();
        const double processorStart = processorSeconds();
        runEstimation(withPoints);
        const auto end = std::chrono::steady_clock::now();
        pointsProcessor += processorSeconds() - processorStart;
        runTime += middle - start;
        pointsTime += end - middle;
        results.str({});
    }
    const double total = static_cast<double>(state.iterations()) * n;
    state.counters["run_ns_per_point"] = runTime.count() / total;
    state.counters["points_ns_per_point"] = pointsTime.count() / total;
    state.counters["points_over_run"] = pointsTime / runTime;
    state.counters["points_cpu_ns_per_point"] = 1e9 * pointsProcessor / total;
    state.counters["formatters"] = static_cast<double>(formatters);
}

void BM_PointsOverRun(benchmark::State &state)
{
    pointsOverRun(state, PointsWriter::suitableFormatters());
}
BENCHMARK(BM_PointsOverRun)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void BM_PointsOverRunOneThread(benchmark::State &state) { pointsOverRun(state, 0); }
BENCHMARK(BM_PointsOverRunOneThread)->Arg(1000000)->Unit(benchmark::kMillisecond);

std::string benchFolder()
{
    const char *folder = std::getenv("CIRCLE_AREA_BENCH_DIR");
    return folder != nullptr && *folder != '\0' ? folder : ".";
}

// Writes `bytes` bytes to `path` (made anew) in writes of 8 MiB, as dd with bs=8M does.
void plainWrites(const std::string &path, std::size_t bytes, const std::vector<char> &chunk)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    for (std::size_t left = bytes; left > 0;) {
        const ssize_t written = write(fd, chunk.data(), std::min(left, chunk.size()));
        if (written <= 0)
            break;
        left -= static_cast<std::size_t>(written);
    }
    close(fd);
}

void BM_PointsFileOverRun(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::string pointsPath = benchFolder() + "/cli-bench-points.csv";
    const std::string plainPath = benchFolder() + "/cli-bench-plain.bin";
    std::ostringstream results;
    TerminalWindow plain(results, nullptr);
    plain.setCountText(std::to_string(n));
    const std::vector<char> chunk(std::size_t{8} << 20, 'x');

    std::chrono::duration<double> runTime{0};
    std::chrono::duration<double> pointsTime{0};
    std::chrono::duration<double> plainTime{0};
    double bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runEstimation(plain);
        const auto afterRun = std::chrono::steady_clock::now();
        {
            OutputFile file(
                open(pointsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), true);
            PointsWriter points(file, PointsWriter::suitableFormatters());
            TerminalWindow withPoints(results, nullptr);
            withPoints.setCountText(std::to_string(n));
            withPoints.setPointsWriter(&points);
            points.writeHeader();
            runEstimation(withPoints);
            file.close();
        }
        const auto afterPoints = std::chrono::steady_clock::now();
        struct stat written {};
        stat(pointsPath.c_str(), &written);
        const auto beforePlain = std::chrono::steady_clock::now();
        plainWrites(plainPath, static_cast<std::size_t>(written.st_size), chunk);
        const auto end = std::chrono::steady_clock::now();
        runTime += afterRun - start;
        pointsTime += afterPoints - afterRun;
        plainTime += end - beforePlain;
        bytes += static_cast<double>(written.st_size);
        results.str({});
    }
    unlink(pointsPath.c_str());
    unlink(plainPath.c_str());
    state.counters["points_file_over_run"] = pointsTime / runTime;
    state.counters["file_MB_per_s"] = bytes / pointsTime.count() / 1e6;
    state.counters["plain_writes_MB_per_s"] = bytes / plainTime.count() / 1e6;
    state.counters["file_rate_over_plain"] = plainTime / pointsTime;
    state.counters["plain_writes_over_run"] = plainTime / runTime;
}
BENCHMARK(BM_PointsFileOverRun)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The shortest text of one single of a run's kind (uniform in [-1, 1]).
void BM_ShortestFloat(benchmark::State &state)
{
    std::mt19937 random(12323);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> values(4096);
    for (float &value : values)
        value = uniform(random);
    char text[shortestFloatRoom];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(writeShortestFloat(text, values[i++ % values.size()]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShortestFloat);

// --repeat M --summary against --repeat M --format csv, the same M runs of N each time: the
// summary keeps the counts alone (summary_over_rows); beside them, the runs each counted into a
// convergence curve, as the summary was made before (tracked_over_rows). Alternate order.
void BM_SummaryOverRows(benchmark::State &state)
{
    const auto runs = static_cast<std::int32_t>(state.range(0));
    const std::string count = std::to_string(state.range(1));
    std::ostringstream out;
    TerminalWindow window(out, nullptr);
    std::chrono::duration<double> rowsTime{0};
    std::chrono::duration<double> summaryTime{0};
    std::chrono::duration<double> trackedTime{0};
    std::vector<double> ratios;
    int order = 0;
    for (auto _ : state) {
        std::chrono::duration<double> rows{0};
        std::chrono::duration<double> summary{0};
        std::chrono::duration<double> tracked{0};
        for (int side = 0; side < 3; ++side) {
            const auto start = std::chrono::steady_clock::now();
            switch ((side + order) % 3) {
            case 0: {
                window.setFormat(ResultFormat::csv);
                RunSeries series(window);
                series.run(count, runs);
                rows = std::chrono::steady_clock::now() - start;
                break;
            }
            case 1: {
                window.setFormat(ResultFormat::none);
                RunSeries series(window);
                series.setCollecting(true);
                series.run(count, runs);
                benchmark::DoNotOptimize(series.summary());
                summary = std::chrono::steady_clock::now() - start;
                break;
            }
            default: {
                window.setFormat(ResultFormat::none);
                window.setCountText(count);
                ConvergenceRecorder recorder(0);
                ExperimentStatistics statistics(static_cast<std::int32_t>(state.range(1)));
                recorder.onRunEnded(
                    [&](const ConvergenceCurve &curve) { statistics.add(curve.inside.back()); });
                for (std::int32_t i = 0; i < runs; ++i)
                    runEstimationTracked(window, recorder);
                benchmark::DoNotOptimize(statistics.summary());
                tracked = std::chrono::steady_clock::now() - start;
                break;
            }
            }
            out.str({});
        }
        order = (order + 1) % 3;
        rowsTime += rows;
        summaryTime += summary;
        trackedTime += tracked;
        ratios.push_back(summary / rows);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["summary_over_rows"] = summaryTime / rowsTime;
    state.counters["summary_over_rows_median"] = ratios[ratios.size() / 2];
    state.counters["summary_over_rows_max"] = ratios.back();
    state.counters["tracked_over_rows"] = trackedTime / rowsTime;
}
BENCHMARK(BM_SummaryOverRows)
    ->Args({100, 1000000})
    ->Args({10000, 1000})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

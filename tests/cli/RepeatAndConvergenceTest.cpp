// circle-area-cli's --repeat, --summary and --convergence, called as a user calls them, against
// what the core computes for the same runs from a generator as fresh as the tool's.
#include "ConvergenceTable.h"
#include "ConvergenceTracking.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "ExperimentRunner.h"
#include "ExperimentTable.h"
#include "TerminalWindow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CliCall : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
            ("circle-area-repeat-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string file(const std::string &name) const { return (folder_ / name).string(); }

    // Runs the tool with its standard output and error in files of the test's folder.
    Outcome run(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), CLI_PATH);
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string out = file("stdout");
        const std::string err = file("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        Outcome outcome;
        if (posix_spawn(&pid, CLI_PATH, &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        outcome.out = readFile(out);
        outcome.err = readFile(err);
        return outcome;
    }

private:
    std::filesystem::path folder_;
};

// The counts of the first `runs` runs of `points` points of a fresh process.
std::vector<std::int32_t> freshRuns(std::int32_t points, std::int64_t runs)
{
    ExperimentRunner runner(points);
    const std::atomic<bool> stop{false};
    std::vector<std::int32_t> inside;
    runner.run(runs, stop, [&](std::span<const std::int32_t> batch) {
        inside.insert(inside.end(), batch.begin(), batch.end());
    });
    return inside;
}

std::string csvRows(std::int32_t points, const std::vector<std::int32_t> &inside)
{
    std::string rows;
    for (std::size_t i = 0; i < inside.size(); ++i)
        rows += runResultCsvRow(static_cast<std::int64_t>(i + 1), points, inside[i]);
    return rows;
}

TEST_F(CliCall, RepeatedCountsAreTheSameCountsGivenOneAfterAnother)
{
    const Outcome repeated = run({"--repeat", "3", "--format", "csv", "1000", "bad", "7"});
    const Outcome apart = run({"--format=csv", "1000", "1000", "1000", "bad", "7", "7", "7"});
    EXPECT_EQ(repeated.out, apart.out);
    EXPECT_EQ(repeated.status, 1);
    EXPECT_EQ(std::count(repeated.err.begin(), repeated.err.end(), '\n'), 1)
        << "a refused count is refused once, not once a repeat: " << repeated.err;
    EXPECT_NE(repeated.err.find("bad"), std::string::npos);
    EXPECT_EQ(apart.status, 1);
}

TEST_F(CliCall, MRunsOfNAreTheFirstMRunsOfAFreshProcess)
{
    for (const auto &[points, runs] :
         std::vector<std::pair<std::int32_t, int>>{{1, 40}, {1000, 5}, {10001, 3}, {250000, 2}}) {
        const Outcome outcome =
            run({"--format", "csv", "--repeat=" + std::to_string(runs), std::to_string(points)});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, runResultsCsvHeader + csvRows(points, freshRuns(points, runs)))
            << runs << " runs of " << points;
    }
}

TEST_F(CliCall, TheSummaryIsReproducibleAndHoldsTheStatisticsOfTheRuns)
{
    ExperimentStatistics statistics(1000);
    for (const std::int32_t inside : freshRuns(1000, 100))
        statistics.add(inside);
    const ExperimentSummary summary = *statistics.summary();

    const Outcome text = run({"--repeat", "100", "--summary", "1000"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, summaryText(summary)) << "the summary instead of the runs' lines";
    EXPECT_EQ(run({"--repeat", "100", "--summary", "1000"}).out, text.out);
    EXPECT_EQ(run({"--summary", "--repeat", "100", "--format", "csv", "1000"}).out,
              summaryCsvHeader() + summaryCsvRow(summary));
    EXPECT_EQ(run({"--format=json", "--repeat", "100", "--summary", "1000"}).out,
              summaryJson(summary));
}

TEST_F(CliCall, EachCountGetsASummaryOfItsOwn)
{
    const Outcome outcome =
        run({"--repeat", "4", "--summary", "--format", "csv", "1000", "x", "1"});
    EXPECT_EQ(outcome.status, 1);
    ASSERT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 3) << outcome.out;
    EXPECT_EQ(outcome.out.substr(0, summaryCsvHeader().size()), summaryCsvHeader());
    EXPECT_NE(outcome.out.find("\n1000,4,"), std::string::npos);
    EXPECT_NE(outcome.out.find("\n1,4,"), std::string::npos);
    // Without a repeat: a summary of one run, which has no spread.
    const Outcome one = run({"--summary", "1000"});
    EXPECT_NE(one.out.find("SD (divisor M - 1): none\n"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("smallest estimate: 3.15200\n"), std::string::npos) << one.out;
}

// The convergence CSV the core writes for these runs of a fresh process, one after another.
std::string freshCurves(const std::vector<std::string> &counts)
{
    std::ostringstream results;
    TerminalWindow window(results, nullptr);
    ConvergenceRecorder recorder(0);
    BandCache bands;
    std::string csv = convergenceCsvHeader;
    recorder.onRunEnded(
        [&](const ConvergenceCurve &curve) { appendConvergenceRows(csv, curve, bands); });
    UniformGenerator generator;
    for (const std::string &count : counts) {
        window.setCountText(count);
        ConvergenceTracking tracking(window, recorder);
        try {
            runEstimation(tracking, generator);
        } catch (const Exception &) {}
    }
    return csv;
}

TEST_F(CliCall, TheConvergenceFileHoldsEveryRunsCurve)
{
    const std::string curves = file("curves.csv");
    const Outcome outcome = run({"--convergence", curves, "1000", "none", "20000", "1"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, run({"1000", "none", "20000", "1"}).out) << "the results as ever";
    const std::string written = readFile(curves);
    EXPECT_EQ(written, freshCurves({"1000", "20000", "1"}));
    // Runs numbered as the results are: the refused count has none.
    EXPECT_NE(written.find("\n1,1000,788,3.15200,0.33127,"), std::string::npos);
    EXPECT_NE(written.find("\n3,1,"), std::string::npos);

    // With a repeat and a summary, and on standard output with the summary on standard error.
    const Outcome repeated = run({"--convergence=-", "--repeat", "2", "--summary", "1000"});
    EXPECT_EQ(repeated.status, 0);
    EXPECT_EQ(repeated.out, freshCurves({"1000", "1000"}));
    EXPECT_EQ(repeated.err.substr(0, 20), "points per run: 1000");
}

TEST_F(CliCall, BadRepeatsAndOutputsAreRefusedBeforeAnythingRuns)
{
    const std::string curves = file("never.csv");
    for (const std::vector<std::string> &arguments : std::vector<std::vector<std::string>>{
             {"--repeat", "0", "1000"},
             {"--repeat", "1000001", "1000"},
             {"--repeat=ten", "1000"},
             {"--repeat"},
             {"--convergence"},
             {"--convergence", curves, "--points", "-", "--convergence", "-", "1000"},
         }) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments.front();
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("Try 'circle-area-cli --help'."), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(curves));

    const Outcome missing = run({"--convergence", file("no/such/folder.csv"), "1000"});
    EXPECT_EQ(missing.status, 4);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "circle-area-cli: " + file("no/such/folder.csv") + ": No such file or directory\n");
    const Outcome full = run({"--convergence", "/dev/full", "100000"});
    EXPECT_EQ(full.status, 4);
    EXPECT_EQ(full.err, "circle-area-cli: /dev/full: No space left on device\n");
}

} // namespace

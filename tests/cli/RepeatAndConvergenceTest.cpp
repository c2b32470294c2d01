// circle-area-cli's --repeat, --summary and --convergence, called as a user calls them, against
// what the core computes for the same runs from a generator as fresh as the tool's.
#include "ConvergenceTable.h"
#include "ConvergenceTracking.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "ExperimentRunner.h"
#include "ExperimentTable.h"
#include "PhiloxStream.h"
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

// POSIX leaves the declaration of environ to the program. It is passed to posix_spawn below so
// that the tool runs with the environment of the test process.
extern char **environ;

namespace {

// What one call of the tool left behind. The status stays -1 when the tool could not be started or
// was ended by a signal, so it can't be mistaken for an exit status, which lies in 0 to 255.
struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// Reads the file through its stream buffer, byte for byte. A file that can't be opened gives an
// empty string, the same as an empty file, so a comparison with non-empty text is what shows that
// the file was written.
std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a folder that is made before it and removed with its contents after it. The
// outputs of run() and the files that tests name through file() all land there.
class CliCall : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Tests within one process reuse the name one after another.
        folder_ = std::filesystem::temp_directory_path() /
            ("circle-area-repeat-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Only builds the path and creates nothing, so a test can name a file that must not come into
    // being.
    std::string file(const std::string &name) const { return (folder_ / name).string(); }

    // Runs the tool with its standard output and error in files of the test's folder.
    Outcome run(std::vector<std::string> arguments) const
    {
        // The list is taken by value because the program's own path goes in front as argv[0]. The
        // pointers gathered next point into these strings, so the list must not change again
        // before the spawn.
        arguments.insert(arguments.begin(), CLI_PATH);
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        // The argument array has to end in a null pointer; posix_spawn is given no length.
        argv.push_back(nullptr);
        const std::string out = file("stdout");
        const std::string err = file("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // With files instead of pipes nobody has to drain the output while waitpid waits, so a
        // long output can't block the tool. Each call uses the same two names, and O_TRUNC clears
        // what the call before left there.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        Outcome outcome;
        // posix_spawn returns 0 on success and an error number otherwise; in that case there is no
        // child to wait for and the status keeps its -1.
        if (posix_spawn(&pid, CLI_PATH, &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The texts are copied into the outcome here, so it stays valid when a later call
        // overwrites both files.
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
    // A new runner for each call is what stands in for a fresh process: two calls with the same
    // arguments begin at the same place. The stop flag is never set, and the batches are joined in
    // the order they are handed over.
    ExperimentRunner runner(points);
    const std::atomic<bool> stop{false};
    std::vector<std::int32_t> inside;
    runner.run(runs, stop, [&](std::span<const std::int32_t> batch) {
        inside.insert(inside.end(), batch.begin(), batch.end());
    });
    return inside;
}

// Numbers the rows from 1 and adds no header, so it fits only runs that begin a call. Three counts
// give rows 1, 2 and 3.
std::string csvRows(std::int32_t points, const std::vector<std::int32_t> &inside)
{
    std::string rows;
    for (std::size_t i = 0; i < inside.size(); ++i)
        rows += runResultCsvRow(static_cast<std::int64_t>(i + 1), points, inside[i]);
    return rows;
}

// A repeat applies to each count in turn, not to the whole list: 1000 three times, then 7 three
// times. The refused count between them doesn't stop the later one, but it turns the exit status
// into 1.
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

// The pairs range from single-point runs, where the count inside is 0 or 1, to runs of 250000
// points. The expected rows come from one runner that does all the runs of a pair.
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

// The expected summary is built by adding the same 100 runs one at a time, then compared in each
// of the three formats. The repeated call shows that nothing varies from process to process, and
// the options are given in different orders.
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
    // Three lines are the header and one row each for 1000 and 1; the refused x adds none. The
    // newline in front of the searched texts ties them to the start of a row.
    ASSERT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 3) << outcome.out;
    EXPECT_EQ(outcome.out.substr(0, summaryCsvHeader().size()), summaryCsvHeader());
    EXPECT_NE(outcome.out.find("\n1000,4,"), std::string::npos);
    EXPECT_NE(outcome.out.find("\n1,4,"), std::string::npos);
    // Without a repeat: a summary of one run, which has no spread.
    const Outcome one = run({"--summary", "1000"});
    EXPECT_NE(one.out.find("SD (divisor M - 1): none\n"), std::string::npos) << one.out;
    // With one run the smallest estimate is the only one: 788 of 1000 points inside give 4 * 788 /
    // 1000 = 3.152.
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
    // The callback has to be in place before the first run, since rows are added only when the
    // recorder reports a run's end. It holds references to the text and the bands, which live
    // until the function returns.
    recorder.onRunEnded(
        [&](const ConvergenceCurve &curve) { appendConvergenceRows(csv, curve, bands); });
    // One generator serves the counts in turn, as in a single process; making it inside the loop
    // would start each count afresh.
    UniformGenerator generator;
    for (const std::string &count : counts) {
        window.setCountText(count);
        ConvergenceTracking tracking(window, recorder);
        try {
            // A count that throws is passed over and the loop goes on with the next one, just as
            // the tool goes on after a refused count.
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
    // The count 1 stands fourth in the call but is run 3, because "none" took no number: 1000 is
    // run 1 and 20000 is run 2.
    EXPECT_NE(written.find("\n3,1,"), std::string::npos);

    // With a repeat and a summary, and on standard output with the summary on standard error.
    const Outcome repeated = run({"--convergence=-", "--repeat", "2", "--summary", "1000"});
    EXPECT_EQ(repeated.status, 0);
    EXPECT_EQ(repeated.out, freshCurves({"1000", "1000"}));
    // The compared text is exactly 20 characters long, so only the opening of the summary is
    // checked here.
    EXPECT_EQ(repeated.err.substr(0, 20), "points per run: 1000");
}

// Exit statuses tell the failures apart: 2 for a command line that is refused whole, 4 for an
// output that can't be opened or written, against 1 where only a count was refused.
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
    // The last list above names this file before the options that clash over standard output, so
    // its absence shows that the refusal came before the file was created.
    EXPECT_FALSE(std::filesystem::exists(curves));

    const Outcome missing = run({"--convergence", file("no/such/folder.csv"), "1000"});
    EXPECT_EQ(missing.status, 4);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "circle-area-cli: " + file("no/such/folder.csv") + ": No such file or directory\n");
    // Linux's /dev/full opens without trouble and fails on writing, so this reaches the write
    // error, while the missing folder above fails at opening.
    const Outcome full = run({"--convergence", "/dev/full", "100000"});
    EXPECT_EQ(full.status, 4);
    EXPECT_EQ(full.err, "circle-area-cli: /dev/full: No space left on device\n");
}

// Runs first ... first + count - 1 of seed `seed`, as the core counts them.
std::vector<std::int32_t> streamRuns(std::uint64_t seed, std::int32_t points, std::uint64_t first,
                                     int count)
{
    // The seed and the run's number settle each result, so runs can be counted from any first
    // number without doing those before it.
    const PhiloxStream stream(seed);
    std::vector<std::int32_t> inside;
    for (int i = 0; i < count; ++i)
        inside.push_back(stream.countInside(first + static_cast<std::uint64_t>(i), points).inside);
    return inside;
}

TEST_F(CliCall, ASeedMakesRunsNumberedAcrossTheCallTheSameOnAnyNumberOfThreads)
{
    // Runs 1-4 of 1000 points, then 5-8 of 7: the refused count takes no number.
    const std::string expected =
        runResultsCsvHeader + csvRows(1000, streamRuns(12345, 1000, 1, 4)) + [] {
            // These rows are put together here because csvRows would number them from 1, while the
            // second count goes on at 5.
            std::string rows;
            const std::vector<std::int32_t> inside = streamRuns(12345, 7, 5, 4);
            for (std::size_t i = 0; i < inside.size(); ++i)
                rows += runResultCsvRow(static_cast<std::int64_t>(5 + i), 7, inside[i]);
            return rows;
        }();
    // Eight threads are more than the four runs of a count, so the list also covers threads that
    // outnumber the runs.
    for (const std::string threads : {"1", "2", "3", "8"}) {
        const Outcome outcome = run({"--seed", "12345", "--threads", threads, "--format", "csv",
                                     "--repeat", "4", "1000", "x", "7"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, expected) << threads << " threads";
    }
    // Through the window, its points written: the same rows, and a points file whose inside
    // column agrees with them.
    const std::string points = file("points.csv");
    const Outcome written =
        run({"--seed=12345", "--format=csv", "--points", points, "--repeat=4", "1000", "x", "7"});
    EXPECT_EQ(written.out, expected);
    std::ifstream lines(points);
    std::string line;
    // Drops the header line, whose first field is not a number and would make std::stoi throw.
    std::getline(lines, line);
    // Indexed directly by run number: runs 1 to 8 use slots 1 to 8, and slot 0 stays unused.
    std::vector<std::int32_t> insideOfRun(9, 0);
    // The last character of a line is its inside flag and the first field its run. A line such as
    // "2,17,0.5,0.25,1" adds one to slot 2, and one ending in 0 adds nothing.
    while (std::getline(lines, line))
        if (line.back() == '1')
            ++insideOfRun[static_cast<std::size_t>(std::stoi(line.substr(0, line.find(','))))];
    const std::vector<std::int32_t> first = streamRuns(12345, 1000, 1, 4);
    // Slots 1 to 4, the end being exclusive, are the four runs of 1000 points.
    EXPECT_EQ(std::vector<std::int32_t>(insideOfRun.begin() + 1, insideOfRun.begin() + 5), first);
}

TEST_F(CliCall, TheSummaryOfEachWayIsWhatTheCoreMakesOfTheSameRuns)
{
    // One way of drawing runs: the options that ask the tool for it, the way and seed the summary
    // has to name, and the counts the core gets for it.
    struct Case {
        std::vector<std::string> options;
        RunWay way;
        std::optional<std::uint64_t> seed;
        std::vector<std::int32_t> inside;
    };
    ExperimentRunner carried(1000, RunWay::carriedOn);
    std::vector<std::int32_t> carriedRuns;
    const std::atomic<bool> stop{false};
    carried.run(300, stop, [&](std::span<const std::int32_t> batch) {
        carriedRuns.insert(carriedRuns.end(), batch.begin(), batch.end());
    });
    // The seed 18446744073709551615 is 2^64 - 1, the largest that 64 bits hold, so the seed is
    // also checked to pass through unshortened.
    const Case cases[] = {
        {{}, RunWay::restarting, std::nullopt, freshRuns(1000, 300)},
        {{"--carry-on"}, RunWay::carriedOn, std::nullopt, carriedRuns},
        {{"--seed", "18446744073709551615"},
         RunWay::independent,
         18446744073709551615u,
         streamRuns(18446744073709551615u, 1000, 1, 300)},
    };
    for (const Case &c : cases) {
        ExperimentStatistics statistics(1000);
        // The way and the seed are part of the summary that is compared, so equal counts alone
        // would not make the rows match.
        statistics.setWay(c.way, c.seed);
        for (const std::int32_t inside : c.inside)
            statistics.add(inside);
        const ExperimentSummary summary = *statistics.summary();
        std::vector<std::string> arguments = c.options;
        for (const char *argument : {"--repeat", "300", "--summary", "--format", "csv", "1000"})
            arguments.emplace_back(argument);
        const Outcome csv = run(arguments);
        EXPECT_EQ(csv.status, 0);
        EXPECT_EQ(csv.out, summaryCsvHeader() + summaryCsvRow(summary)) << runWayKey(c.way);
        // The same runs through the window, each counted into its curve: the same summary.
        arguments.insert(arguments.begin(), {"--convergence", file("curves.csv")});
        // The convergence options only go in front of the same arguments, and the curves go to a
        // file, so standard output must not change.
        EXPECT_EQ(run(arguments).out, csv.out) << runWayKey(c.way);
    }
    // The seed is expected in quotes, as a JSON string, which keeps its digits exact even for
    // readers that hold numbers as doubles and lose integers above 2^53.
    const Outcome json = run({"--seed", "42", "--summary", "--format", "json", "1000"});
    EXPECT_NE(json.out.find(",\"way\":\"independent\",\"seed\":\"42\"}"), std::string::npos)
        << json.out;
}

// Two counts of 500 with three repeats each must equal one unbroken series of six runs, rows 1 to
// 6. If the second count started over, rows 4 to 6 would differ.
TEST_F(CliCall, CarriedOnRowsContinueTheSequenceAcrossCounts)
{
    ExperimentRunner carried(500, RunWay::carriedOn);
    std::vector<std::int32_t> inside;
    const std::atomic<bool> stop{false};
    carried.run(6, stop, [&](std::span<const std::int32_t> batch) {
        inside.insert(inside.end(), batch.begin(), batch.end());
    });
    EXPECT_EQ(run({"--carry-on", "--format", "csv", "--repeat", "3", "500", "500"}).out,
              runResultsCsvHeader + csvRows(500, inside));
    // Makes sure that the check above means something: runs that are carried on must differ from
    // those a fresh start gives.
    EXPECT_NE(inside, freshRuns(500, 6));
}

// Builds the expected file from the core's curves for seed 7, beginning at run 1, with the header
// written once and the two curves' rows added in order.
TEST_F(CliCall, IndependentCurvesAreTheCoresCurvesOfTheSameRuns)
{
    const std::string curves = file("curves.csv");
    const Outcome outcome = run({"--seed", "7", "--convergence", curves, "--repeat", "2", "20000"});
    EXPECT_EQ(outcome.status, 0);
    std::string expected = convergenceCsvHeader;
    BandCache bands;
    const std::atomic<bool> stop{false};
    for (const ConvergenceCurve &curve : independentCurves(PhiloxStream(7), 1, 2, 20000, 1, stop))
        appendConvergenceRows(expected, curve, bands);
    EXPECT_EQ(readFile(curves), expected);
}

// The seeds tried include -1 and 2^64, one past the largest that fits, as well as an exponent form
// and an empty value. A seed together with --carry-on is refused too, and the thread counts 0 and
// 1025 lie outside the accepted range.
TEST_F(CliCall, BadSeedsAndThreadsAreRefusedBeforeAnythingRuns)
{
    for (const std::vector<std::string> &arguments : std::vector<std::vector<std::string>>{
             {"--seed", "-1", "1000"},
             {"--seed", "18446744073709551616", "1000"},
             {"--seed", "1e3", "1000"},
             {"--seed=", "1000"},
             {"--seed", "1", "--carry-on", "1000"},
             {"--threads", "0", "1000"},
             {"--threads", "1025", "1000"},
             {"--threads", "two", "1000"},
         }) {
        const Outcome outcome = run(arguments);
        // Each list above has at least two entries, which the second index in this message relies
        // on.
        EXPECT_EQ(outcome.status, 2) << arguments[0] << ' ' << arguments[1];
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("Try 'circle-area-cli --help'."), std::string::npos);
    }
}

} // namespace

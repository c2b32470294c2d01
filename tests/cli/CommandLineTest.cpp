// circle-area-cli as a user calls it: arguments in, standard output, standard error, the points
// file and the exit status out.
#include "EstimationRun.h"
#include "PointsWriter.h"
#include "TerminalWindow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

// Where the tool's standard output goes besides a pipe that the test reads.
enum class Stdout { pipe, devFull, closedPipe };

std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

std::vector<char *> argvOf(std::vector<std::string> &arguments)
{
    arguments.insert(arguments.begin(), CLI_PATH);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

int exitStatus(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Outcome runCli(std::vector<std::string> arguments, Stdout where = Stdout::pipe)
{
    std::vector<char *> argv = argvOf(arguments);
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (where == Stdout::devFull)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    if (where == Stdout::closedPipe)
        close(outPipe[0]); // nobody reads: every write meets a closed pipe
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    Outcome outcome;
    if (spawned == 0) {
        // Standard error stays small: it is read after standard output has closed.
        if (where != Stdout::closedPipe)
            outcome.out = readAll(outPipe[0]);
        outcome.err = readAll(errPipe[0]);
        outcome.status = exitStatus(pid);
    }
    if (where != Stdout::closedPipe)
        close(outPipe[0]);
    close(errPipe[0]);
    return outcome;
}

std::string lines(int inside, const char *area, const char *error)
{
    return std::string(insideCountPrefix) + std::to_string(inside) + "\n" + areaPrefix + area +
        "\n" + errorPrefix + error + "\n";
}

const std::string firstRun = lines(788, "3.15200", "0.33127");
const std::string secondRun = lines(806, "3.22400", "2.62310");
const std::string thirdRun = lines(793, "3.17200", "0.96789");
const std::string tryHelp = "Try 'circle-area-cli --help'.\n";

// A folder of its own for the files of one test, removed afterwards.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "circle-area-cli-XXXXXX");
        path = mkdtemp(name.data()) ? name : "";
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

// The numbers of each run's three text lines, in the order of the runs.
struct RunNumbers {
    std::string inside, area, error;
    bool operator==(const RunNumbers &) const = default;
};

std::vector<RunNumbers> numbersOfTextLines(const std::string &text)
{
    std::vector<RunNumbers> runs;
    const std::vector<std::string> all = split(text, '\n');
    for (std::size_t i = 0; i + 2 < all.size(); i += 3)
        runs.push_back({all[i].substr(sizeof insideCountPrefix - 1),
                        all[i + 1].substr(sizeof areaPrefix - 1),
                        all[i + 2].substr(sizeof errorPrefix - 1)});
    return runs;
}

TEST(CommandLine, ThreeRunsContinueTheSequence)
{
    const Outcome outcome = runCli({"1000", "1000", "1000"});
    EXPECT_EQ(outcome.out, firstRun + secondRun + thirdRun);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
}

TEST(CommandLine, WithoutACountRunsOnceWithTheWindowsInitialCount)
{
    const Outcome outcome = runCli({});
    EXPECT_EQ(outcome.out, firstRun);
    EXPECT_EQ(outcome.status, 0);
}

TEST(CommandLine, RefusedCountsAreReportedAndTheOthersStillRun)
{
    const Outcome outcome = runCli({"abc", "1000", "0", "-5", "", "1000"});
    // The refused counts did not touch the generator: the runs are the first and second.
    EXPECT_EQ(outcome.out, firstRun + secondRun);
    EXPECT_EQ(outcome.err,
              "circle-area-cli: 'abc' is not a valid integer value\n"
              "circle-area-cli: The number of points must be a whole number from 1 to 2147483647\n"
              "circle-area-cli: The number of points must be a whole number from 1 to 2147483647\n"
              "circle-area-cli: '' is not a valid integer value\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST(CommandLine, DoubleDashEndsTheOptions)
{
    const Outcome outcome = runCli({"--", "--help"});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "circle-area-cli: '--help' is not a valid integer value\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST(CommandLine, HelpAndVersion)
{
    const struct {
        const char *option;
        std::string start;
    } cases[] = {
        {"--help", "Usage: circle-area-cli [OPTION ...] [COUNT ...]\n"},
        {"-h", "Usage: circle-area-cli [OPTION ...] [COUNT ...]\n"},
        {"--version", "circle-area-cli " CIRCLE_AREA_VERSION "\n"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = runCli({"1000", c.option, "--fast"});
        EXPECT_EQ(outcome.out.substr(0, c.start.size()), c.start) << c.option;
        EXPECT_EQ(outcome.err, "") << c.option;
        EXPECT_EQ(outcome.status, 0) << c.option;
    }
    EXPECT_EQ(runCli({"--version"}).out, "circle-area-cli " CIRCLE_AREA_VERSION "\n");
    const std::string help = runCli({"--help"}).out;
    for (const char *part : {"--format FORMAT", "--points FILE", "--version", "Exit status:",
                             "  3    the results could not be written", "  130  interrupted"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

TEST(CommandLine, UsageErrorsRunNothing)
{
    const struct {
        const char *name;
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {"unknown long option", {"1000", "--fast"}, "unknown option '--fast'"},
        {"unknown short option", {"-x", "1000"}, "unknown option '-x'"},
        {"value for an option without one", {"--version=2"}, "unknown option '--version=2'"},
        {"control characters in an option", {"--\x1b]0;x\a"}, "unknown option '--\\x1B]0;x\\x07'"},
        {"C1 control in an option",
         {"-\xc2\x9b"
          "31m"},
         "unknown option '-\\u009B31m'"},
        {"bad format", {"--format", "xml", "1000"}, "unknown format 'xml' (text, csv or json)"},
        {"bad format after =", {"--format=CSV"}, "unknown format 'CSV' (text, csv or json)"},
        {"control characters in a format",
         {"--format=\x1b[2J"},
         "unknown format '\\x1B[2J' (text, csv or json)"},
        {"format without its value", {"1000", "--format"}, "option '--format' needs a value"},
        {"empty format", {"--format="}, "option '--format' needs a value"},
        {"points without a file", {"--points"}, "option '--points' needs a value"},
        {"empty points file", {"--points=", "10"}, "option '--points' needs a value"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = runCli(c.arguments);
        EXPECT_EQ(outcome.out, "") << c.name;
        EXPECT_EQ(outcome.err, "circle-area-cli: " + c.message + "\n" + tryHelp) << c.name;
        EXPECT_EQ(outcome.status, 2) << c.name;
    }
}

TEST(CommandLine, CsvAndJsonHoldTheNumbersOfTheTextLines)
{
    const std::vector<std::string> counts = {"1000", "x", "1000", "1", "250000"};
    const Outcome text = runCli(counts);
    const std::vector<RunNumbers> expected = numbersOfTextLines(text.out);
    ASSERT_EQ(expected.size(), 4u);
    const std::vector<std::string> points = {"1000", "1000", "1", "250000"};

    for (const std::string format : {"csv", "json"}) {
        std::vector<std::string> arguments = {"--format=" + format};
        arguments.insert(arguments.end(), counts.begin(), counts.end());
        const Outcome outcome = runCli(arguments);
        EXPECT_EQ(outcome.status, 1) << format;
        EXPECT_EQ(outcome.err, text.err) << format;
        std::vector<std::string> records = split(outcome.out, '\n');
        if (format == "csv") {
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records.front(), "run,points,inside,area,error_percent");
            records.erase(records.begin());
        }
        ASSERT_EQ(records.size(), expected.size()) << format;
        for (std::size_t i = 0; i < records.size(); ++i) {
            std::map<std::string, std::string> fields;
            if (format == "csv") {
                const std::vector<std::string> values = split(records[i], ',');
                ASSERT_EQ(values.size(), 5u) << records[i];
                const char *names[] = {"run", "points", "inside", "area", "error_percent"};
                for (std::size_t k = 0; k < 5; ++k)
                    fields[names[k]] = values[k];
            } else {
                // One flat object of numbers: {"name":number,...}
                const std::string &object = records[i];
                ASSERT_TRUE(object.size() > 2 && object.front() == '{' && object.back() == '}')
                    << object;
                for (const std::string &member : split(object.substr(1, object.size() - 2), ',')) {
                    const auto colon = member.find(':');
                    ASSERT_TRUE(colon != std::string::npos && member.front() == '"' &&
                                member[colon - 1] == '"')
                        << member;
                    const std::string value = member.substr(colon + 1);
                    char *end = nullptr;
                    std::strtod(value.c_str(), &end);
                    EXPECT_EQ(*end, '\0') << "not a number: " << member;
                    fields[member.substr(1, colon - 2)] = value;
                }
                EXPECT_EQ(fields.size(), 5u) << object;
            }
            EXPECT_EQ(fields["run"], std::to_string(i + 1)) << format;
            EXPECT_EQ(fields["points"], points[i]) << format;
            EXPECT_EQ((RunNumbers{fields["inside"], fields["area"], fields["error_percent"]}),
                      expected[i])
                << format << " run " << i + 1;
        }
    }
}

// Reads a points file back: its header, then for each run its points in order.
struct PointRow {
    int run;
    long index;
    float x, y;
    int inside;
};

std::vector<PointRow> readPoints(const std::string &text, std::string &header)
{
    std::vector<PointRow> rows;
    std::istringstream stream(text);
    std::getline(stream, header);
    for (std::string line; std::getline(stream, line);) {
        const std::vector<std::string> values = split(line, ',');
        if (values.size() != 5)
            return {};
        char *end = nullptr;
        PointRow row{std::atoi(values[0].c_str()), std::atol(values[1].c_str()),
                     std::strtof(values[2].c_str(), &end), 0.0f, 0};
        if (*end != '\0')
            return {};
        row.y = std::strtof(values[3].c_str(), &end);
        if (*end != '\0' || (values[4] != "0" && values[4] != "1"))
            return {};
        row.inside = values[4] == "1";
        rows.push_back(row);
    }
    return rows;
}

TEST(CommandLine, ThePointsFileHoldsEveryPointOfEveryRun)
{
    TempFolder folder;
    const std::string file = folder.path / "points.csv";
    // Over several of the writer's blocks, so that a block boundary falls inside the second run.
    const auto big = static_cast<long>(PointsWriter::blockPoints) * 2 + 123;
    const Outcome outcome = runCli({"--points", file, "1000", "bad", std::to_string(big), "7"});
    EXPECT_EQ(outcome.status, 1);
    const std::vector<RunNumbers> results = numbersOfTextLines(outcome.out);
    ASSERT_EQ(results.size(), 3u);

    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::string header;
    const std::vector<PointRow> rows = readPoints(text, header);
    EXPECT_EQ(header, "run,index,x,y,inside");
    const long counts[] = {1000, big, 7};
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(1000 + big + 7));

    // The same points as a run against a window that keeps them, in the same order.
    std::size_t row = 0;
    for (int run = 1; run <= 3; ++run) {
        long inside = 0;
        for (long index = 1; index <= counts[run - 1]; ++index, ++row) {
            const PointRow &point = rows[row];
            ASSERT_EQ(point.run, run) << "row " << row;
            ASSERT_EQ(point.index, index) << "row " << row;
            ASSERT_EQ(point.inside,
                      static_cast<double>(point.x) * point.x +
                              static_cast<double>(point.y) * point.y <=
                          1.0)
                << "row " << row;
            inside += point.inside;
        }
        EXPECT_EQ(std::to_string(inside), results[run - 1].inside) << "run " << run;
    }
}

// The points as the run made them, through a window that records them exactly.
struct RecordingWindow : WindowOperations {
    std::string count;
    std::vector<std::pair<float, float>> points;
    std::string pointCountText() override { return count; }
    void setProgressMax(std::int32_t) override {}
    void setProgressPosition(std::int32_t) override {}
    void processMessages() override {}
    std::int32_t pointCount() override { return 0; }
    void clearPoints() override {}
    void addPoint(double x, double y, const std::string &, TColor) override
    {
        points.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    void appendResultLine(const std::string &) override {}
    void appendResult(const RunResult &) override {}
};

TEST(CommandLine, PointsReadBackToTheRunsSingles)
{
    // The first run of a process: this test has a process of its own, as every case does.
    RecordingWindow window;
    window.count = "20000";
    runEstimation(window);

    const Outcome outcome = runCli({"--points", "-", "20000"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, runCli({"20000"}).out) << "the results go to standard error";
    std::string header;
    const std::vector<PointRow> rows = readPoints(outcome.out, header);
    EXPECT_EQ(header, "run,index,x,y,inside");
    ASSERT_EQ(rows.size(), window.points.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].x, window.points[i].first) << "point " << i + 1;
        ASSERT_EQ(rows[i].y, window.points[i].second) << "point " << i + 1;
    }
}

TEST(CommandLine, OutputThatCannotBeWrittenStopsTheCall)
{
    TempFolder folder;
    const std::string missing = folder.path / "no such folder" / "points.csv";
    const std::string controls = folder.path / "\x1b]0;x\a" / "p.csv";
    const struct {
        const char *name;
        std::vector<std::string> arguments;
        Stdout where;
        std::string message;
        int status;
    } cases[] = {
        {"results on a full disk",
         {"1000", "1000"},
         Stdout::devFull,
         "circle-area-cli: cannot write the results: No space left on device\n",
         3},
        {"csv header on a full disk",
         {"--format=csv", "1000"},
         Stdout::devFull,
         "circle-area-cli: cannot write the results: No space left on device\n",
         3},
        {"results into a closed pipe",
         {"1000", "1000"},
         Stdout::closedPipe,
         "circle-area-cli: cannot write the results: Broken pipe\n",
         3},
        {"help into a closed pipe",
         {"--help"},
         Stdout::closedPipe,
         "circle-area-cli: cannot write the results: Broken pipe\n",
         3},
        {"points on a full disk",
         {"--points", "/dev/full", "1000", "1000"},
         Stdout::pipe,
         "circle-area-cli: /dev/full: No space left on device\n",
         4},
        {"points into a closed pipe",
         {"--points=-", "1000"},
         Stdout::closedPipe,
         "circle-area-cli: standard output: Broken pipe\n",
         4},
        {"points in a missing folder",
         {"--points", missing, "1000"},
         Stdout::pipe,
         "circle-area-cli: " + missing + ": No such file or directory\n",
         4},
        {"control characters in the file name",
         {"--points", controls, "1000"},
         Stdout::pipe,
         "circle-area-cli: " + (folder.path / "\\x1B]0;x\\x07" / "p.csv").string() +
             ": No such file or directory\n",
         4},
    };
    for (const auto &c : cases) {
        const Outcome outcome = runCli(c.arguments, c.where);
        EXPECT_EQ(outcome.err, c.message) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
        if (c.where == Stdout::pipe) {
            EXPECT_EQ(outcome.out, "") << c.name << ": no result after a failed write";
        }
    }
}

TEST(CommandLine, AFailedWriteStopsAtOnceWhateverCountsAreLeft)
{
    // A long second count would take seconds if the call went on.
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = runCli({"1000", "2000000000"}, Stdout::devFull);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The tool with its standard error on a pseudo-terminal, as in a terminal window.
TEST(CommandLine, AnInterruptionWipesTheProgressLineAndExitsWithItsStatus)
{
    for (const auto &[signo, expected] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const std::string slave = ptsname(master);

        std::vector<std::string> arguments = {"2000000000"};
        std::vector<char *> argv = argvOf(arguments);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, slave.c_str(), O_RDWR | O_NOCTTY,
                                         0);
        posix_spawn_file_actions_addclose(&actions, master);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        // Wait for a progress line, then interrupt; read until the terminal's other end closes.
        std::string shown;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool signalled = false;
        for (;;) {
            pollfd poller{master, POLLIN, 0};
            if (poll(&poller, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0)
                    break; // EIO: the tool has ended
                shown.append(buffer, static_cast<std::size_t>(n));
            }
            if (!signalled && shown.find("points)") != std::string::npos) {
                kill(pid, signo);
                signalled = true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                break;
            }
        }
        EXPECT_EQ(exitStatus(pid), expected) << signo;
        close(master);

        ASSERT_TRUE(signalled) << "no progress line was shown";
        // "\r<line>" redraws, then "\r<blanks>\r" as wide as the widest of them.
        const std::size_t lastRedraw = shown.rfind('\r', shown.size() - 2);
        ASSERT_NE(lastRedraw, std::string::npos);
        std::size_t widest = 0;
        for (const std::string &line : split(shown.substr(0, lastRedraw), '\r'))
            widest = std::max(widest, line.size());
        EXPECT_GT(widest, 0u);
        EXPECT_EQ(shown.substr(lastRedraw), "\r" + std::string(widest, ' ') + "\r") << signo;
    }
}

} // namespace

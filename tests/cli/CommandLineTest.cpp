// circle-area-cli as a user calls it: arguments in, standard output, standard error, the points
// file and the exit status out.
#include "EstimationRun.h"
#include "PointsWriter.h"
#include "TerminalWindow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// Starts the command-line tool as a separate process and checks what comes back: its two output
// streams, its exit status and the files it writes. Most tests go through runCli, which forks,
// ties the child's streams to pipes or a file and returns an Outcome once the child has ended.
// Tests that need a terminal use OnTerminal, which spawns the tool on a pseudo-terminal and lets
// the test read, signal and finish it step by step. Expected figures for the first three runs of
// 1000 points are shared constants, because a new process begins the same random sequence again.
// TempFolder holds a test's files, and small parsers turn text lines, CSV and JSON back into
// values to compare.
extern char **environ;

namespace {

// The status stays -1 when the pipes or the fork failed, and it is -1 too when a signal ended the
// tool. No exit status can have that value, so such a call cannot pass for a normal end.
struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// Where the tool's standard output goes besides a pipe that the test reads.
enum class Stdout { pipe, devFull, closedPipe };

// Reads until end of file or an error, without telling the two apart. On a FIFO the end comes when
// the last writer has closed it, so the call blocks until then.
std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// The returned pointers lead into the caller's strings, so `arguments` has to outlive the result
// and stay unchanged while it is in use. It is taken by reference for that reason.
std::vector<char *> argvOf(std::vector<std::string> &arguments)
{
    // The program path becomes argv[0]. It goes in before any pointer is taken, because inserting
    // at the front moves the strings.
    arguments.insert(arguments.begin(), CLI_PATH);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    // The exec calls find the end of the list by this null pointer.
    argv.push_back(nullptr);
    return argv;
}

// Waits for the child and collects it, so it can be called once for each pid. A tool that catches
// SIGTERM and exits with 143 gives 143; one that the signal itself ends gives -1.
int exitStatus(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the child changes before it starts the tool, besides where its output goes.
struct Child {
    // devFull takes precedence over stdoutFile: runCli looks at the file name only when the
    // destination is not /dev/full.
    Stdout where = Stdout::pipe;
    // Standard output opened on this file instead, with these flags (as `>` or `>>` would).
    std::string stdoutFile;
    int stdoutFlags = O_WRONLY | O_CREAT | O_TRUNC;
    // Closed after the redirections, so naming STDOUT_FILENO here takes away the pipe that was
    // just put there.
    std::vector<int> closed; // descriptors the tool starts without
    rlim_t addressSpaceLimit = 0; // RLIMIT_AS in bytes; 0: as the test has it
};

// `arguments` is a copy, since argvOf adds the program path to it. The pointer list is built
// before the fork because allocating memory is not allowed between fork and exec in a process that
// may have threads.
Outcome runCli(std::vector<std::string> arguments, const Child &child)
{
    std::vector<char *> argv = argvOf(arguments);
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return {};
    // Done before the fork, so the child does not inherit a read end either. A copy left open in
    // the child would let its writes go into the pipe instead of failing.
    if (child.where == Stdout::closedPipe)
        close(outPipe[0]); // nobody reads: every write meets a closed pipe
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        int out = outPipe[1];
        // Linux's /dev/full accepts being opened and then fails each write with "No space left on
        // device", which stands in for a full disk.
        if (child.where == Stdout::devFull)
            out = open("/dev/full", O_WRONLY);
        else if (!child.stdoutFile.empty())
            out = open(child.stdoutFile.c_str(), child.stdoutFlags, 0666);
        // 126 marks a failed preparation and 127 below a failed exec, as shells do. Neither is
        // among the statuses that the tests expect of the tool.
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(errPipe[1], STDERR_FILENO) < 0)
            _exit(126);
        if (child.where != Stdout::closedPipe)
            close(outPipe[0]);
        // After dup2 the tool needs only descriptors 1 and 2. The original pipe ends have to go,
        // or closing standard output in the next step would still leave the tool a way into the
        // pipe.
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        // The tool then starts with these numbers free, and the next file it opens gets the lowest
        // free one.
        for (const int fd : child.closed)
            close(fd);
        // Applied in the child, so the test process keeps its own limit; it stays in force across
        // execve. Soft and hard limit are the same, so an unprivileged tool cannot raise it again.
        if (child.addressSpaceLimit > 0) {
            const rlimit limit{child.addressSpaceLimit, child.addressSpaceLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(126);
        }
        // Returns only on failure. _exit then ends the child without running the exit handlers or
        // flushing the stream buffers it copied from the test process.
        execve(CLI_PATH, argv.data(), environ);
        _exit(127);
    }
    // The parent has to give up its write ends before reading. As long as one is open here, the
    // pipes never reach their end and the loop below would wait for ever.
    close(outPipe[1]);
    close(errPipe[1]);
    Outcome outcome;
    if (pid > 0) {
        // Both at once: a long message must not wait for standard output to close.
        pollfd open[] = {{child.where == Stdout::closedPipe ? -1 : outPipe[0], POLLIN, 0},
                         {errPipe[0], POLLIN, 0}};
        std::string *texts[] = {&outcome.out, &outcome.err};
        // poll ignores entries with a negative descriptor, so -1 marks a stream that is finished
        // or, for closedPipe, was never to be read. The loop ends when both are -1.
        while ((open[0].fd >= 0 || open[1].fd >= 0) && poll(open, 2, -1) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (open[i].fd < 0 || open[i].revents == 0)
                    continue;
                char buffer[65536];
                // A hang-up without data also sets revents; read then returns 0 and the stream is
                // retired below.
                const ssize_t n = read(open[i].fd, buffer, sizeof buffer);
                if (n <= 0)
                    open[i].fd = -1;
                else
                    texts[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
        // Waiting comes after both streams have ended. A child blocked on a full pipe would never
        // exit if the parent waited for it first.
        outcome.status = exitStatus(pid);
    }
    if (child.where != Stdout::closedPipe)
        close(outPipe[0]);
    close(errPipe[0]);
    return outcome;
}

// For tests that change nothing but the destination of standard output. A call with arguments
// alone lands here, since the other overload has no default for its Child.
Outcome runCli(std::vector<std::string> arguments, Stdout where = Stdout::pipe)
{
    Child child;
    child.where = where;
    return runCli(std::move(arguments), child);
}

// Gives an empty string when the file cannot be opened, so a missing file and an empty one look
// alike to the caller.
std::string fileText(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Builds the three lines of one run in the default language. Area and error are passed as text, so
// a test compares the printed digits themselves and not rounded values.
std::string lines(int inside, const char *area, const char *error)
{
    return std::string(insideCountPrefix) + std::to_string(inside) + "\n" + areaPrefix + area +
        "\n" + errorPrefix + error + "\n";
}

// Three runs of 1000 points in a row within one process. The area is four times the share of
// points inside: 4 × 788 / 1000 = 3.152 here. Any change to the generator, its seed or the order
// in which it is used changes these figures.
const std::string firstRun = lines(788, "3.15200", "0.33127");
const std::string secondRun = lines(806, "3.22400", "2.62310");
const std::string thirdRun = lines(793, "3.17200", "0.96789");
const std::string tryHelp = "Try 'circle-area-cli --help'.\n";

// A folder of its own for the files of one test, removed afterwards.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        // mkdtemp overwrites the six X's in place and creates the folder under that name, so it
        // needs a writable buffer and not a literal.
        std::string name = (std::filesystem::temp_directory_path() / "circle-area-cli-XXXXXX");
        path = mkdtemp(name.data()) ? name : "";
    }
    // remove_all deletes a symbolic link itself and does not follow it, so the link and FIFO tests
    // can leave their entries to this destructor.
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// A separator at the very end adds no empty part: "a\nb\n" gives two parts. Empty parts in between
// are kept, and empty text gives none.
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
    // Kept as text, so the comparison is digit for digit: CSV and JSON have to print the same
    // decimals as the text lines.
    std::string inside, area, error;
    bool operator==(const RunNumbers &) const = default;
};

std::vector<RunNumbers> numbersOfTextLines(const std::string &text)
{
    std::vector<RunNumbers> runs;
    const std::vector<std::string> all = split(text, '\n');
    // Takes three lines at a time and leaves out an incomplete group at the end, so text cut short
    // shows up as a run too few.
    for (std::size_t i = 0; i + 2 < all.size(); i += 3)
        runs.push_back({all[i].substr(sizeof insideCountPrefix - 1),
                        all[i + 1].substr(sizeof areaPrefix - 1),
                        all[i + 2].substr(sizeof errorPrefix - 1)});
    return runs;
}

// The generator carries on from one count to the next within a process, so equal counts give three
// different results.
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

// Two kinds of refusal: "abc" and the empty argument are no integers, while 0 and -5 are integers
// out of range. Messages follow the order of the arguments, and one refusal is enough for status 1
// although both valid counts ran.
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

// After "--" even "--help" is read as a count. That is why the status is 1, as for any refused
// count, and not 2 for a usage error.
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
        // Help and version win over the count before them and the unknown option after them:
        // nothing runs, and "--fast" is not reported.
        const Outcome outcome = runCli({"1000", c.option, "--fast"});
        // Only the start is compared, because the help text goes on. The complete version output
        // is checked after the loop.
        EXPECT_EQ(outcome.out.substr(0, c.start.size()), c.start) << c.option;
        EXPECT_EQ(outcome.err, "") << c.option;
        EXPECT_EQ(outcome.status, 0) << c.option;
    }
    EXPECT_EQ(runCli({"--version"}).out, "circle-area-cli " CIRCLE_AREA_VERSION "\n");
    const std::string help = runCli({"--help"}).out;
    for (const char *part : {"--format FORMAT", "--points FILE", "--version",
                             "Exit status:", "  3    the results could not be written",
                             "  5    not enough memory", "  130  interrupted"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

// The text lines in English as the window shows them in English: the words before each number
// from the translation file, the numbers as they are; Korean, the default, as it always was.
TEST(CommandLine, TextLinesInTheLanguageAsked)
{
    EXPECT_EQ(runCli({"--language", "ko", "1000"}).out, firstRun);
    const Outcome english = runCli({"--language=en", "1000", "1000"});
    EXPECT_EQ(
        english.out,
        "Points inside the circle: 788\nArea of the circle: 3.15200\n"
        "Error (%): 0.33127\n" +
            [] {
                // Derives the expected English lines from secondRun by swapping the words in front
                // of each number, so the figures are not written out a second time.
                std::string lines = secondRun;
                for (const auto &[korean, words] :
                     {std::pair{std::string(insideCountPrefix), "Points inside the circle: "},
                      std::pair{std::string(areaPrefix), "Area of the circle: "},
                      std::pair{std::string(errorPrefix), "Error (%): "}})
                    lines.replace(lines.find(korean), korean.size(), words);
                return lines;
            }());
    EXPECT_EQ(english.status, 0);
    // The files are the same in any language.
    EXPECT_EQ(runCli({"--language", "en", "--format", "csv", "1000"}).out,
              runCli({"--format", "csv", "1000"}).out);
}

// A valid count before the faulty option gives no output either, so the options have to be checked
// to the end before the first run starts.
TEST(CommandLine, UsageErrorsRunNothing)
{
    const struct {
        const char *name;
        // Some literals below are in two pieces because a hexadecimal escape takes in every hex
        // digit that follows: the "31m" after \x9b and the "csv" after \xae would otherwise be
        // read as part of the escape.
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
        {"backslash in an option", {"--1\\x1B"}, "unknown option '--1\\\\x1B'"},
        {"right-to-left override in a format",
         {"--format=\xe2\x80\xae"
          "csv"},
         "unknown format '\\u202Ecsv' (text, csv or json)"},
        {"long format cut as counts are",
         {"--format=" + std::string(100000, 'x')},
         "unknown format '" + std::string(40, 'x') + "...' (text, csv or json)"},
        {"format without its value", {"1000", "--format"}, "option '--format' needs a value"},
        {"empty format", {"--format="}, "option '--format' needs a value"},
        {"points without a file", {"--points"}, "option '--points' needs a value"},
        {"empty points file", {"--points=", "10"}, "option '--points' needs a value"},
        {"unknown language",
         {"--language", "fr", "10"},
         "unknown language 'fr' for '--language' (ko, en)"},
        {"language without its value", {"--language="}, "option '--language' needs a value"},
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
    // "x" is refused and takes no run number: the four valid counts are runs 1 to 4, which is why
    // `points` below leaves it out.
    const std::vector<std::string> counts = {"1000", "x", "1000", "1", "250000"};
    const Outcome text = runCli(counts);
    const std::vector<RunNumbers> expected = numbersOfTextLines(text.out);
    // Has to stop the test on failure, since expected[i] is read below.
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
            // With the header gone, record i belongs to run i + 1 in both formats.
            records.erase(records.begin());
        }
        ASSERT_EQ(records.size(), expected.size()) << format;
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Both formats end up in this one map, so the checks after the branch serve them
            // equally. A missing field reads as an empty string and fails its comparison.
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
                // Splitting at commas works because each value has to be a plain number, with no
                // comma inside. The substr drops the two braces.
                for (const std::string &member : split(object.substr(1, object.size() - 2), ',')) {
                    const auto colon = member.find(':');
                    // The order of the conditions matters: a member that starts with a colon fails
                    // the check of its first character, so index colon - 1 is not read at 0.
                    ASSERT_TRUE(colon != std::string::npos && member.front() == '"' &&
                                member[colon - 1] == '"')
                        << member;
                    const std::string value = member.substr(colon + 1);
                    char *end = nullptr;
                    // strtod has to use up the whole value. A number in quotes stops it at the
                    // first quote and is reported.
                    std::strtod(value.c_str(), &end);
                    EXPECT_EQ(*end, '\0') << "not a number: " << member;
                    // For the member "run":1 with its quotes, the colon is at index 5, and
                    // substr(1, 3) gives run.
                    fields[member.substr(1, colon - 2)] = value;
                }
                // An additional field would raise this number, and a repeated name would take the
                // place of another one in the map and lower it.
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
    // Counts from 1 and starts again with each run.
    long index;
    float x, y;
    int inside;
};

// Any malformed row makes the whole result empty, so callers notice it by the number of rows. Text
// with nothing but a header gives an empty result too, with `header` filled in.
std::vector<PointRow> readPoints(const std::string &text, std::string &header)
{
    std::vector<PointRow> rows;
    std::istringstream stream(text);
    std::getline(stream, header);
    for (std::string line; std::getline(stream, line);) {
        const std::vector<std::string> values = split(line, ',');
        if (values.size() != 5)
            return {};
        // strtof leaves `end` at the first character it could not use, so anything but the
        // terminating null means the field is not purely a number. Run and index have no such
        // check: atoi and atol turn other text into 0.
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
    // "bad" is refused and makes the status 1, but leaves no gap: the three valid counts are runs
    // 1, 2 and 3 in the file.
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
    // The loops below index `rows` without further checks, so a wrong size has to stop the test
    // here.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(1000 + big + 7));

    // The same points as a run against a window that keeps them, in the same order.
    std::size_t row = 0;
    // `row` goes on through the whole file while `index` begins again at 1 for each run.
    for (int run = 1; run <= 3; ++run) {
        long inside = 0;
        for (long index = 1; index <= counts[run - 1]; ++index, ++row) {
            const PointRow &point = rows[row];
            ASSERT_EQ(point.run, run) << "row " << row;
            ASSERT_EQ(point.index, index) << "row " << row;
            // Squared in double, where the square of a single is exact, so rounding to single
            // cannot move a point across the edge. A point exactly on the circle counts as inside.
            ASSERT_EQ(point.inside,
                      static_cast<double>(point.x) * point.x +
                              static_cast<double>(point.y) * point.y <=
                          1.0)
                << "row " << row;
            inside += point.inside;
        }
        // Ties the two outputs together: the inside marks of a run's rows have to add up to the
        // count in its text lines.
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
        // Narrowed to single, because the points read back from the file are singles and are
        // compared for equality.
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
    // Runs the estimation inside the test process, so the generator here and the one in the tool
    // have to begin from the same state. An earlier run in this process would shift all the
    // points.
    runEstimation(window);

    // With "-" the points take over standard output, and the result lines move to standard error,
    // where they have to match the standard output of an ordinary call.
    const Outcome outcome = runCli({"--points", "-", "20000"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, runCli({"20000"}).out) << "the results go to standard error";
    std::string header;
    const std::vector<PointRow> rows = readPoints(outcome.out, header);
    EXPECT_EQ(header, "run,index,x,y,inside");
    ASSERT_EQ(rows.size(), window.points.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Equality without a tolerance: the decimals in the file have to identify each single
        // uniquely. Nine significant digits are always enough for that.
        ASSERT_EQ(rows[i].x, window.points[i].first) << "point " << i + 1;
        ASSERT_EQ(rows[i].y, window.points[i].second) << "point " << i + 1;
    }
}

// Status 3 stands for results that could not be written and 4 for points. When both go to standard
// output, the failed points decide, as "points into a closed pipe" shows.
TEST(CommandLine, OutputThatCannotBeWrittenStopsTheCall)
{
    TempFolder folder;
    const std::string missing = folder.path / "no such folder" / "points.csv";
    // The folder with control characters in its name is never created, so opening fails and the
    // message has to show the name with escapes.
    const std::string controls = folder.path / "\x1b]0;x\a" / "p.csv";
    // 5000 characters are more than Linux allows for one name or for a whole path, so opening
    // fails before anything is created. The message keeps the first 4096 characters.
    const std::string tooLong = folder.path / std::string(5000, 'x');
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
        {"a name longer than any path, cut",
         {"--points", tooLong, "1000"},
         Stdout::pipe,
         "circle-area-cli: " + tooLong.substr(0, 4096) + "...: File name too long\n",
         4},
    };
    for (const auto &c : cases) {
        const Outcome outcome = runCli(c.arguments, c.where);
        // The whole text is compared, so the failure has to be reported once even where two counts
        // were asked for.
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
    // The failure can only show in time if the first run's results are really written before the
    // second run begins, and not held in a buffer until the end.
    const Outcome outcome = runCli({"1000", "2000000000"}, Stdout::devFull);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A newly opened file gets the lowest free descriptor. With standard output closed, the points
// file could become descriptor 1 and the results would land among the points; the same goes for
// standard error and its messages.
TEST(CommandLine, ClosedStandardDescriptorsAreNeverTakenByThePointsFile)
{
    TempFolder folder;
    const std::string file = folder.path / "points.csv";
    const struct {
        const char *name;
        std::vector<std::string> arguments;
        int closed;
        std::string message;
        int status;
        bool pointsWritten; // else the file keeps what it held
    } cases[] = {
        {"standard output closed",
         {"--points", file, "3"},
         STDOUT_FILENO,
         "circle-area-cli: cannot write the results: standard output is closed\n",
         3,
         false},
        {"help on a closed standard output",
         {"--help"},
         STDOUT_FILENO,
         "circle-area-cli: cannot write the results: standard output is closed\n",
         3,
         false},
        {"points on a closed standard output",
         {"--points", "-", "3"},
         STDOUT_FILENO,
         "circle-area-cli: standard output is closed\n",
         4,
         false},
        // Its messages go nowhere; the refused count still makes the status.
        {"standard error closed", {"--points", file, "x", "1000"}, STDERR_FILENO, "", 1, true},
        {"standard input closed", {"--points", file, "1000"}, STDIN_FILENO, "", 0, true},
    };
    for (const auto &c : cases) {
        // Written anew for each case, since the cases that succeed replace the content with
        // points.
        std::ofstream(file) << "kept\n";
        Child child;
        child.closed = {c.closed};
        const Outcome outcome = runCli(c.arguments, child);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        // With its descriptor closed, nothing can arrive on this pipe whatever the tool does, so a
        // comparison would prove nothing. The same holds for standard output below.
        if (c.closed != STDERR_FILENO) {
            EXPECT_EQ(outcome.err, c.message) << c.name;
        }
        if (c.closed != STDOUT_FILENO) {
            EXPECT_EQ(outcome.out, firstRun) << c.name;
        }
        const std::string text = fileText(file);
        if (!c.pointsWritten) {
            EXPECT_EQ(text, "kept\n") << c.name;
            continue;
        }
        std::string header;
        // A stray message or result line in the file would make readPoints return no rows. This
        // call also fills `header` for the next check.
        EXPECT_EQ(readPoints(text, header).size(), 1000u) << c.name << ": only points in it";
        EXPECT_EQ(header, "run,index,x,y,inside") << c.name;
    }
}

TEST(CommandLine, APointsFileThatIsStandardOutputTooIsRefusedBeforeAnyRun)
{
    TempFolder folder;
    const std::string file = folder.path / "out.csv";
    const struct {
        const char *name;
        std::string points;
        int stdoutFlags;
        // What the file holds when the tool starts. With O_TRUNC it is empty, because the
        // redirection has cut it before the tool gets control.
        std::string before;
        int status;
    } cases[] = {
        {"truncated by the shell", file, O_WRONLY | O_CREAT | O_TRUNC, "", 4},
        // Appending to a log: nothing of it may go.
        {"appended to", file, O_WRONLY | O_APPEND, "earlier lines\n", 4},
        {"through another name", (folder.path / "." / "out.csv").string(), O_WRONLY | O_APPEND,
         "earlier lines\n", 4},
    };
    for (const auto &c : cases) {
        // Has to come before runCli, which opens the same file as the tool's standard output.
        std::ofstream(file) << c.before;
        Child child;
        child.stdoutFile = file;
        child.stdoutFlags = c.stdoutFlags;
        // The third case spells the path differently, so comparing names would not notice it: the
        // files themselves have to be compared.
        const Outcome outcome = runCli({"--points", c.points, "1000"}, child);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.err,
                  "circle-area-cli: " + c.points + ": the same file as standard output\n")
            << c.name;
        EXPECT_EQ(fileText(file), c.before) << c.name;
    }
    // A device takes both as they come.
    Child toNull;
    // Two writers cannot overwrite each other on /dev/null, so the refusal does not extend to it.
    toNull.stdoutFile = "/dev/null";
    toNull.stdoutFlags = O_WRONLY;
    const Outcome outcome = runCli({"--points", "/dev/null", "1000"}, toNull);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
}

// The points and the convergence file are opened before either is truncated: one file under two
// names is refused, and a call that stops before its runs leaves every file as it found it.
TEST(CommandLine, OutputsThatCannotAllBeWrittenLeaveEveryFileAsItWas)
{
    TempFolder folder;
    const std::string points = folder.path / "pts.csv";
    const std::string link = folder.path / "link.csv";
    const std::string missing = folder.path / "no" / "conv.csv";
    const std::string fresh = folder.path / "fresh.csv";
    // The target is relative and is resolved from the folder of the link, so it leads to the same
    // file as `points`.
    std::filesystem::create_symlink("pts.csv", link);
    const std::string before = "earlier points\n";
    const struct {
        const char *name;
        std::vector<std::string> arguments;
        // The message names the convergence file even where "--convergence" comes first on the
        // command line, so the order of the options does not decide which one is refused.
        std::string err;
    } cases[] = {
        {"one name twice",
         {"--points", points, "--convergence", points, "1000"},
         points + ": the same file as the points file"},
        {"through a link",
         {"--points", points, "--convergence", link, "1000"},
         link + ": the same file as the points file"},
        {"through another path",
         {"--convergence", points, "--points", (folder.path / "." / "pts.csv").string(), "1000"},
         points + ": the same file as the points file"},
        {"a convergence file that cannot be opened",
         {"--points", points, "--convergence", missing, "1000"},
         missing + ": No such file or directory"},
        {"a points file made for nothing",
         {"--points", fresh, "--convergence", missing, "1000"},
         missing + ": No such file or directory"},
    };
    for (const auto &c : cases) {
        // Restores the content before each case, so a file damaged in one case cannot affect the
        // next.
        std::ofstream(points) << before;
        const Outcome outcome = runCli(c.arguments);
        EXPECT_EQ(outcome.status, 4) << c.name;
        EXPECT_EQ(outcome.out, "") << c.name;
        EXPECT_EQ(outcome.err, "circle-area-cli: " + c.err + "\n") << c.name;
        EXPECT_EQ(fileText(points), before) << c.name;
        // The link has to remain a link: replacing it with a regular file would leave `points`
        // intact and still change what the user had.
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.name;
        // `fresh` can be opened without trouble before the convergence file fails, so a file
        // created for such a call must not stay behind.
        EXPECT_FALSE(std::filesystem::exists(fresh)) << c.name;
    }
    // A device takes both.
    const Outcome toNull = runCli({"--points", "/dev/null", "--convergence", "/dev/null", "1000"});
    EXPECT_EQ(toNull.status, 0);
    EXPECT_EQ(toNull.out, firstRun);
}

// A reader of the points that stops after 1000 bytes: the run fails on its points, and the
// results of that run never appear, in any format, whether the failure comes while the run
// goes on or when its last points are written.
TEST(CommandLine, NoResultsAfterThePointsReaderQuit)
{
    TempFolder folder;
    const std::string fifo = folder.path / "points";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"20000"}, ""},
        {{"131000"}, ""},
        {{"--format=json", "20000"}, ""},
        {{"--format=csv", "20000"}, std::string(TerminalWindow::csvHeader)},
    };
    for (const auto &c : cases) {
        // The reader is a process of its own because opening a FIFO for reading waits for a
        // writer, and the test itself is busy in runCli.
        const pid_t reader = fork();
        if (reader == 0) {
            const int fd = open(fifo.c_str(), O_RDONLY);
            char buffer[1000];
            // Asks for no more than is left of the 1000 bytes. The content is not needed, so each
            // read may overwrite the one before.
            for (std::size_t got = 0; fd >= 0 && got < sizeof buffer;) {
                const ssize_t n = read(fd, buffer, sizeof buffer - got);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            // Exiting closes the only read end, and the tool's next write fails with a broken
            // pipe. Even at 10 bytes a row, the shortest possible, 20000 rows are 200000 bytes,
            // more than the 64 KiB a Linux pipe holds by default, so the tool cannot finish
            // unnoticed.
            _exit(0);
        }
        ASSERT_GT(reader, 0);
        std::vector<std::string> arguments = {"--points", fifo};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = runCli(arguments);
        // Only collects the reader, so no ended process is left over for the next case.
        exitStatus(reader);
        EXPECT_EQ(outcome.status, 4) << c.arguments.back();
        EXPECT_EQ(outcome.err, "circle-area-cli: " + fifo + ": Broken pipe\n")
            << c.arguments.back();
        // The CSV header is written before the first run, so it is there even though the run
        // fails; the other formats show nothing.
        EXPECT_EQ(outcome.out, c.out) << c.arguments.back();
    }
}

TEST(CommandLine, RunningOutOfMemoryIsReportedNotAborted)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory needs an unlimited address space";
#endif
    TempFolder folder;
    const std::string file = folder.path / "points.csv";
    // From too little for the program to load to enough for the run: each limit either runs
    // as usual or says so, with a status of its own.
    bool refused = false;
    bool ran = false;
    for (rlim_t megabytes = 4; megabytes <= 40; ++megabytes) {
        Child child;
        // Megabytes to bytes: 4 << 20 is 4194304.
        child.addressSpaceLimit = megabytes << 20;
        const Outcome outcome = runCli({"--points", file, "1000"}, child);
        // 127 alone is not enough to go on, because runCli's child gives it for a failed exec too.
        // The loader's message tells the two apart.
        if (outcome.status == 127 &&
            outcome.err.find("error while loading shared libraries") != std::string::npos)
            continue; // the loader's refusal, before the program is there
        if (outcome.status == 5) {
            EXPECT_EQ(outcome.err, "circle-area-cli: not enough memory\n") << megabytes << " MB";
            EXPECT_EQ(outcome.out, "") << megabytes << " MB";
            refused = true;
        } else {
            // Any end other than status 5 has to be a complete success. An abort counts as -1 here
            // and fails the test.
            EXPECT_EQ(outcome.status, 0) << megabytes << " MB: " << outcome.err;
            EXPECT_EQ(outcome.out, firstRun) << megabytes << " MB";
            ran = true;
        }
    }
    // Both outcomes have to occur, or the range of limits no longer spans the point where memory
    // becomes sufficient and the test shows nothing.
    EXPECT_TRUE(refused) << "no limit left too little memory for the points";
    EXPECT_TRUE(ran) << "no limit was enough";
}

// The tool with its standard error on a pseudo-terminal, as in a terminal window of `columns`
// columns (0: a size nobody set); its standard output goes to /dev/null.
struct OnTerminal {
    int master = -1;
    // -1 means that nothing was started or that finish has already collected the tool; the
    // destructor relies on it.
    pid_t pid = -1;
    std::string shown; // everything the tool wrote to the terminal so far
    bool ended = false;

    explicit OnTerminal(std::vector<std::string> arguments, unsigned short columns = 0)
    {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process. grantpt and unlockpt have to succeed before the other end can be opened; if
        // not, pid stays -1 and the tests stop on it.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        const winsize size{24, columns, 0, 0};
        // Set before the tool starts, so it finds the width at its first look.
        ioctl(master, TIOCSWINSZ, &size);
        // ptsname returns a static buffer that a later call may overwrite, hence the copy.
        const std::string slave = ptsname(master);
        std::vector<char *> argv = argvOf(arguments);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // Only the tool opens this end, never the test. When the tool is gone nobody holds it any
        // more, and reading from the master fails; readUntil takes that as the end.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, slave.c_str(), O_RDWR | O_NOCTTY,
                                         0);
        posix_spawn_file_actions_addclose(&actions, master);
        // posix_spawn returns an error number and leaves pid unspecified on failure, so it is set
        // back to -1.
        if (posix_spawn(&pid, CLI_PATH, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~OnTerminal()
    {
        // Reached with a live tool when an ASSERT leaves the test early. Without the kill, a run
        // of 2000000000 points would carry on in the background.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0)
            close(master);
    }

    // Reads what the tool shows until `seen` is in it (true), or the tool has ended or 10 seconds
    // have passed (false).
    bool readUntil(const std::string &seen)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            // An empty `seen` would be found at once, so it is left out here and means "read until
            // the end", as finish uses it.
            if (!seen.empty() && shown.find(seen) != std::string::npos)
                return true;
            pollfd poller{master, POLLIN, 0};
            // Waits at most 100 ms at a time, so the deadline is looked at even when the tool
            // shows nothing.
            if (poll(&poller, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0)
                    ended = true; // EIO: the tool has closed the terminal
                else
                    shown.append(buffer, static_cast<std::size_t>(n));
            }
        }
        // Looks once more, because the last read before the end or the deadline may have brought
        // the text.
        return !seen.empty() && shown.find(seen) != std::string::npos;
    }

    // Reads until the tool has ended; its exit status, -1 when a signal ended it.
    int finish()
    {
        // Keeps reading to the end, so the tool cannot block on a full terminal and `shown` holds
        // its last output.
        readUntil("");
        kill(pid, SIGKILL); // only if it is still there after all that time
        const int status = exitStatus(pid);
        // The number may be given to another process once the child is collected, so the
        // destructor must not signal it.
        pid = -1;
        return status;
    }
};

TEST(CommandLine, AnInterruptionWipesTheProgressLineAndExitsWithItsStatus)
{
    // The statuses follow the shell's rule of 128 plus the signal number: SIGINT is 2 and gives
    // 130, SIGTERM is 15 and gives 143.
    const struct {
        int signo;
        int status;
        unsigned short columns;
    } cases[] = {{SIGINT, 130, 0}, {SIGTERM, 143, 0}, {SIGINT, 130, 24}};
    for (const auto &c : cases) {
        // A count this large is still running when the signal arrives.
        OnTerminal terminal({"2000000000"}, c.columns);
        ASSERT_GT(terminal.pid, 0);
        // Wait for a progress line, then interrupt; read until the terminal's other end closes.
        ASSERT_TRUE(terminal.readUntil("%")) << "no progress line was shown";
        kill(terminal.pid, c.signo);
        EXPECT_EQ(terminal.finish(), c.status) << c.signo;

        // "\r<line>" redraws, then "\r<blanks>\r" as wide as the widest of them.
        const std::string &shown = terminal.shown;
        // Starts the search one character before the final "\r", so it finds the one in front of
        // the blanks. In "\r50%\r   \r", 9 characters long, it starts at index 7 and finds index
        // 4; the part before gives a widest line of 3, and three blanks are expected.
        const std::size_t lastRedraw = shown.rfind('\r', shown.size() - 2);
        ASSERT_NE(lastRedraw, std::string::npos);
        std::size_t widest = 0;
        for (const std::string &line : split(shown.substr(0, lastRedraw), '\r'))
            widest = std::max(widest, line.size());
        EXPECT_GT(widest, 0u);
        EXPECT_EQ(shown.substr(lastRedraw), "\r" + std::string(widest, ' ') + "\r") << c.signo;
        // On a narrow terminal every line fits with a column to spare, so none wraps.
        if (c.columns > 0) {
            EXPECT_LT(widest, c.columns) << shown;
        }
    }
}

TEST(CommandLine, APointsFifoWithoutAReaderSaysSoAndCanBeInterrupted)
{
    TempFolder folder;
    const std::string fifo = folder.path / "points";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing waits for a reader. The two rounds cover both ways out of that
    // wait: a signal, and a reader that turns up.
    for (const bool readerComes : {false, true}) {
        OnTerminal terminal({"--points", fifo, "1000"});
        ASSERT_GT(terminal.pid, 0);
        ASSERT_TRUE(terminal.readUntil("circle-area-cli: waiting for a reader of " + fifo))
            << terminal.shown;
        if (readerComes) {
            const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            std::string header;
            // readAll returns when the tool closes the FIFO, so all 1000 points have arrived
            // before the status is checked.
            EXPECT_EQ(readPoints(readAll(fd), header).size(), 1000u);
            close(fd);
            EXPECT_EQ(terminal.finish(), 0);
        } else {
            kill(terminal.pid, SIGTERM);
            EXPECT_EQ(terminal.finish(), 143) << "ended by its handler, not by the signal";
        }
    }
}

} // namespace

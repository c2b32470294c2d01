// The command line of circle-area-cli as a library: its options, its help, and a call run from
// them to the end, for circle-area-cli itself and for the tools that make the same runs
// elsewhere and must print the same bytes (circle-area-mpi).
#pragma once

#include "RunSeries.h"
#include "TerminalWindow.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CommandLineOptions {
    ResultFormat format = ResultFormat::text;
    std::optional<std::string> pointsFile;
    std::optional<std::string> convergenceFile;
    std::int32_t repeat = 1;
    std::optional<std::uint64_t> seed;
    bool carryOn = false;
    unsigned threads = 0;
    bool summary = false;
    std::string language = "ko";
    std::vector<std::string> counts;
    bool help = false;
    bool version = false;
};

// The tool whose messages these are: `name` begins each ("circle-area-mpi: ...") and the usage
// errors' hint ("Try 'NAME --help'."); circle-area-cli by default. commandLineMain sets it.
void setCommandLineProgram(const char *name);

// circle-area-cli's --help: its first lines, which say what the tool is, then the options and
// the counts and the exit statuses.
extern const char *const commandLineUsageStart;
extern const char commandLineOptionsHelp[];

// Reads the arguments into `options`; returns 0, or the exit status of a usage error (reported
// on standard error).
int parseCommandLine(int argc, char **argv, CommandLineOptions &options);

// Writes `text` to standard output; returns the exit status.
int printAndExit(std::string_view text);

// What a tool that counts the independent runs elsewhere gives the call once its outputs are
// open and before anything is written to them: fills `runs` and returns 0, or an exit status
// that ends the call there (its message written).
using RunPreparation = std::function<int(PrecomputedRuns &runs)>;

// Makes the runs the options ask for and writes their results; returns the exit status.
// With `prepare`, the independent runs' counts and curves come from it.
int runCommandLine(const CommandLineOptions &options, const RunPreparation &prepare = {});

// A tool of this command line: its name and version, its help around the options' (the start
// says what it does; the end follows the exit statuses), and what it does with the options read
// (unset: runCommandLine).
struct CommandLineTool {
    const char *name = "circle-area-cli";
    const char *version = "";
    const char *usageStart = commandLineUsageStart;
    const char *usageEnd = "";
    std::function<int(const CommandLineOptions &)> run;
};

// The whole call: the standard descriptors held, SIGPIPE ignored, the options read, --help and
// --version answered, the call run; a lack of memory reported. Returns the exit status.
int commandLineMain(int argc, char **argv, const CommandLineTool &tool);

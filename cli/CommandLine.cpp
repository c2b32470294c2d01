// The command line of circle-area-cli: its options, its outputs opened and checked before any
// run, the runs made and their results written, every failure reported with its exit status.

#include "CommandLine.h"

#include "Conversions.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "Interruption.h"
#include "OutputFile.h"
#include "PhiloxStream.h"
#include "PointsWriter.h"
#include "ResultLanguage.h"
#include "RunSeries.h"
#include "StandardDescriptors.h"
#include "TerminalWindow.h"
#include "VisibleText.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Takes argv to an exit status: commandLineMain sets the name for messages, holds descriptors 0 to
// 2, parses the options, then prints help or version or hands over to tool.run or, when the tool
// has none, to runCommandLine. That one opens the outputs, compares them, truncates them, and only
// then builds the window and the series that every COUNT is fed to. Failures travel as return
// values: a helper prints the message and returns the status its caller passes on. The program
// name and closedAtStart are shared by these helpers, so commandLineMain sets both before it
// parses anything.
constexpr char cliUsageStart[] =
    "Usage: circle-area-cli [OPTION ...] [COUNT ...]\n"
    "Estimates the area of the unit circle from COUNT random points in the square [-1, 1]^2,\n"
    "one run per COUNT in the given order (one run of 1000 points without a COUNT).\n"
    "The runs of one call continue the same random sequence, so they match the window's runs\n"
    "since its start.\n"
    "\n";

} // namespace

const char *const commandLineUsageStart = cliUsageStart;

// Printed between a tool's own usageStart and usageEnd, so it holds only what tools with these
// options share. Its limits and defaults are typed by hand: 1024 threads, 1000000 repeats and the
// exit statuses must be changed here whenever maxThreads, RunSeries::maxRepeat or a returned
// status changes.
const char commandLineOptionsHelp[] =
    "  --format FORMAT  how each run's results are printed to standard output:\n"
    "                     text  the window's three result lines (the default)\n"
    "                     csv   a header line run,points,inside,area,error_percent and one row\n"
    "                           per run\n"
    "                     json  one JSON object per line per run, with the same fields\n"
    "  --points FILE    write every point of every run to FILE as CSV lines run,index,x,y,inside\n"
    "                   after a header line (index counts from 1; x and y read back to the same\n"
    "                   single-precision values; inside is 1 or 0); FILE - is standard output,\n"
    "                   and then the results go to standard error\n"
    "  --convergence FILE  write how each run's estimate closes in on pi to FILE as CSV lines\n"
    "                   run,n,inside,estimate,error_percent,band_low,band_high after a header\n"
    "                   line: the count inside after every n up to 1000, then 200 n a decade,\n"
    "                   and the last; band_low and band_high bound where at least 95 % of runs\n"
    "                   of n points end; FILE - is standard output, as for --points\n"
    "  --language L     the language of the text lines: ko, the window's Korean (the\n"
    "                   default), or en, English\n"
    "  --repeat M       run each COUNT M times in a row (M from 1 to 1000000)\n"
    "  --seed S         make the runs independent: run r of the call (counting across COUNTs\n"
    "                   and repeats, from 1) is run r of the counter-based generator\n"
    "                   Philox4x32-10 keyed with S (0 to 18446744073709551615); without it\n"
    "                   every run restarts the design's sequence at 12323, so runs of one\n"
    "                   call are not independent of one another\n"
    "  --carry-on       continue the design's sequence from run to run instead of\n"
    "                   restarting it (not with --seed)\n"
    "  --threads K      the worker threads independent runs are counted on (K from 1 to\n"
    "                   1024; the default is every processor the process may use); the\n"
    "                   results are the same for any K\n"
    "  --summary        instead of each run's results, print the statistics of the runs of\n"
    "                   each COUNT in the chosen format: mean, standard deviation (divisor\n"
    "                   M - 1) against the expected one, standard error, tests against theory\n"
    "                   (z of the mean, variance, histogram chi-square, correlation of each\n"
    "                   run with the next, each with its p-value or bound), the share of runs\n"
    "                   in the band of at least 95 % and of runs whose own 95 % interval holds\n"
    "                   pi beside the shares theory expects, smallest and largest estimate,\n"
    "                   total points\n"
    "  --version        print the version and exit\n"
    "  -h, --help       show this help and exit\n"
    "  --               treat every following argument as a COUNT\n"
    "Options also take their value as --format=FORMAT, --points=FILE, --convergence=FILE,\n"
    "--repeat=M, --seed=S and --threads=K.\n"
    "\n"
    "Exit status:\n"
    "  0    every COUNT was accepted and everything was written\n"
    "  1    a COUNT was refused (the other counts still run)\n"
    "  2    usage error: an unknown option, a bad or missing option value\n"
    "  3    the results could not be written\n"
    "  4    the points or convergence file could not be opened or written, or is standard\n"
    "       output too\n"
    "  5    not enough memory\n"
    "  130  interrupted (SIGINT), 143 terminated (SIGTERM)\n";

namespace {

using Options = CommandLineOptions;

// The tool's name, and its messages' start: "circle-area-cli: ".
std::string programName = "circle-area-cli";
// Kept ready-made beside programName because notEnoughMemory writes it when no string can be built
// any more. It is a copy, not a view: whoever changes programName must rebuild it, as
// setCommandLineProgram does.
std::string program = programName + ": ";

// Returns the status rather than exiting, so that parseCommandLine can report and leave in one
// statement.
int usageError(const std::string &message)
{
    std::cerr << program << message << "\nTry '" << programName << " --help'.\n";
    return 2;
}

// "-5" is a count (refused later, with the reason); "-x" or "--x" is an option.
bool looksLikeOption(std::string_view argument)
{
    // The size test comes first so that argument[1] exists: an empty argument and a lone "-" are
    // therefore counts. Only a digit straight after the dash makes a count, so "-5" is one, while
    // "--5" and "-.5" are taken as options and end as unknown ones.
    return argument.size() > 1 && argument[0] == '-' && !(argument[1] >= '0' && argument[1] <= '9');
}

// StrToInt reports bad text by throwing Exception, which becomes false here so that the caller can
// word one message for bad text and for a number out of range. A number out of range has already
// been stored in repeat by then; the caller must stop on false, not go on with the options.
bool parseRepeat(std::string_view text, std::int32_t &repeat)
{
    try {
        repeat = StrToInt(text);
    } catch (const Exception &) {
        return false;
    }
    return repeat >= 1 && repeat <= RunSeries::maxRepeat;
}

constexpr std::int32_t maxThreads = 1024;

// Leaves threads untouched unless the value is accepted. The range is checked while the value is
// still signed: -1 cast to unsigned first would be 4294967295.
bool parseThreads(std::string_view text, unsigned &threads)
{
    std::int32_t value = 0;
    try {
        value = StrToInt(text);
    } catch (const Exception &) {
        return false;
    }
    if (value < 1 || value > maxThreads)
        return false;
    threads = static_cast<unsigned>(value);
    return true;
}

} // namespace

void setCommandLineProgram(const char *name)
{
    programName = name;
    program = programName + ": ";
}

// Returns 0 when the options can be used, or the status to exit with after the message was
// printed. An option given twice keeps its last value, while counts add up in the order given.
int parseCommandLine(int argc, char **argv, Options &options)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // After "--" everything is a count, a second "--" included.
        if (optionsEnded || !looksLikeOption(argument)) {
            options.counts.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Help and version end the parsing at once, with success: arguments after them are not
        // looked at, nor are the checks at the end made. "--help --bogus" thus shows the help, but
        // "--bogus --help" is a usage error.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return 0;
        }
        if (argument == "--version") {
            options.version = true;
            return 0;
        }
        if (argument == "--summary") {
            options.summary = true;
            continue;
        }
        if (argument == "--carry-on") {
            options.carryOn = true;
            continue;
        }
        // The options with a value, in the same argument or the next one.
        const std::string_view name = argument.substr(0, argument.find('='));
        // Options without a value were compared as a whole above, so "--summary=1" matches none of
        // them, gets here as "--summary" and is refused as unknown. A new option with a value
        // needs both its name in this list and a branch below.
        if (name != "--format" && name != "--points" && name != "--convergence" &&
            name != "--repeat" && name != "--seed" && name != "--threads" && name != "--language")
            return usageError("unknown option " + quotedText(argument));
        // With "--seed=5" the name is 6 characters of 8 and the value starts at 7: "5". With
        // "--seed 5" the name is the whole argument and the next one is consumed by ++i, whatever
        // it looks like. The optional tells a missing value from an empty one, such as that of
        // "--points="; both are refused.
        std::optional<std::string_view> value;
        if (name.size() < argument.size())
            value = argument.substr(name.size() + 1);
        else if (i + 1 < argc)
            value = argv[++i];
        if (!value || value->empty())
            return usageError("option '" + std::string(name) + "' needs a value");
        if (name == "--points") {
            options.pointsFile = std::string(*value);
        } else if (name == "--convergence") {
            options.convergenceFile = std::string(*value);
        } else if (name == "--repeat") {
            if (!parseRepeat(*value, options.repeat))
                return usageError("bad number of runs " + quotedText(*value) +
                                  " for '--repeat' (1 to " + std::to_string(RunSeries::maxRepeat) +
                                  ")");
        } else if (name == "--seed") {
            // options.seed is an optional, so seed 0 is a seed like any other and differs from no
            // seed at all.
            try {
                options.seed = seedFromText(*value);
            } catch (const Exception &) {
                return usageError("bad seed " + quotedText(*value) +
                                  " for '--seed' (a whole number from 0 to 18446744073709551615)");
            }
        } else if (name == "--threads") {
            if (!parseThreads(*value, options.threads))
                return usageError("bad number of threads " + quotedText(*value) +
                                  " for '--threads' (1 to " + std::to_string(maxThreads) + ")");
        } else if (name == "--language") {
            if (!isResultLanguage(*value)) {
                std::string offered;
                for (const std::string &language : resultLanguages())
                    offered += (offered.empty() ? "" : ", ") + language;
                return usageError("unknown language " + quotedText(*value) + " for '--language' (" +
                                  offered + ")");
            }
            // From here on the option can only be --format, the one name of the list without a
            // branch of its own. A name added to the list but not to the branches would have its
            // value read as a format.
            options.language = std::string(*value);
        } else if (*value == "text") {
            options.format = ResultFormat::text;
        } else if (*value == "csv") {
            options.format = ResultFormat::csv;
        } else if (*value == "json") {
            options.format = ResultFormat::json;
        } else {
            return usageError("unknown format " + quotedText(*value) + " (text, csv or json)");
        }
    }
    // Checks on combinations wait until all arguments are read, so that the order of the options
    // makes no difference.
    if (options.seed && options.carryOn)
        return usageError("'--seed' and '--carry-on' cannot be used together: independent runs "
                          "have no sequence to carry on");
    if (options.pointsFile == "-" && options.convergenceFile == "-")
        return usageError("the points and the convergence file cannot both be standard output");
    // The default is added as text, like a typed count, so that it goes the same way through the
    // series.
    if (options.counts.empty())
        options.counts.emplace_back("1000");
    return 0;
}

namespace {

int cannotWriteResults(const OutputFile &results)
{
    std::cerr << program << "cannot write the results: " << results.reason() << '\n';
    return 3;
}

// Descriptors 0-2 as found at the start (closed ones are held, see StandardDescriptors.h).
std::array<bool, 3> closedAtStart{};

// Knows two streams only: any number but that of standard output is called standard error, so it
// is meant for descriptors 1 and 2.
const char *streamName(int fd)
{
    return fd == STDOUT_FILENO ? "standard output" : "standard error";
}

// Needed as a check of its own because a descriptor closed at the start is held open since: it
// cannot be recognised as closed by using it, only by closedAtStart.
int resultsClosed(int fd)
{
    std::cerr << program << "cannot write the results: " << streamName(fd) << " is closed\n";
    return 3;
}

} // namespace

int printAndExit(std::string_view text)
{
    if (closedAtStart[STDOUT_FILENO])
        return resultsClosed(STDOUT_FILENO);
    OutputFile out(STDOUT_FILENO, true);
    std::ostream stream(&out);
    stream << text;
    // The status waits for close(), whose result tells whether the text was written; with output
    // to a full disk, for example, the call must end with 3 and not 0.
    return out.close() ? 0 : cannotWriteResults(out);
}

namespace {

// A name past the longest path the system takes names no file: echoed up to there, a real name
// is never cut.
constexpr std::size_t echoedNameBytes = 4096;

// An output file opened for writing but not yet truncated: nothing of it changes until every
// output of the call is open and known to be none of the others.
struct OpenedOutput {
    // -1 means not open: the later steps skip such an output, and discardOpened neither closes nor
    // removes anything for it.
    int fd = -1;
    struct stat file = {};
    bool created = false; // made by this call: removed again when the call runs nothing
};

// Opens the output file named `name` for writing, as `shown` in messages; false when it cannot
// be opened (reported).
bool openOutputFile(const std::string &name, const std::string &shown, bool onTerminal,
                    OpenedOutput &output)
{
    const auto failed = [&](const std::string &reason) {
        std::cerr << program << shown << ": " << reason << '\n';
        return false;
    };
    // A FIFO with no reader would block the open without a word: say so on a terminal first.
    const auto openWith = [&](int flags) {
        // The first attempt uses O_NONBLOCK, with which opening a FIFO for writing fails with
        // ENXIO instead of waiting when nobody reads it. Only then is it opened again in the
        // blocking way, after the notice.
        int fd = open(name.c_str(), flags | O_NONBLOCK, 0666);
        if (fd < 0 && errno == ENXIO) {
            if (onTerminal)
                std::cerr << program << "waiting for a reader of " << shown << '\n';
            fd = open(name.c_str(), flags, 0666);
        } else if (fd >= 0) {
            // The flag was wanted for the open alone. Left on, a write to a full pipe would fail
            // with EAGAIN instead of waiting for the reader.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
        return fd;
    };
    // No O_TRUNC here: the contents must survive until all outputs are open and compared.
    constexpr int flags = O_WRONLY | O_CLOEXEC;
    int fd = openWith(flags);
    // A file made here is known as such, so that a call that stops before its runs leaves none.
    for (int tries = 0; fd < 0 && errno == ENOENT && tries < 3; ++tries) {
        // O_EXCL makes success mean that this call made the file, which is what `created` must say
        // before anything is unlinked. If another process makes it in between, EEXIST leads back
        // to a plain open; if it is gone again by then, ENOENT starts another try, three at most.
        fd = openWith(flags | O_CREAT | O_EXCL);
        output.created = fd >= 0;
        if (fd < 0 && errno == EEXIST)
            fd = openWith(flags);
    }
    if (fd < 0)
        return failed(std::strerror(errno));
    if (fd <= STDERR_FILENO) {
        // The standard descriptors could not be held: keep clear of their numbers anyway.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        fd = moved;
    }
    if (fd < 0 || fstat(fd, &output.file) != 0) {
        // errno is saved first because close and unlink may overwrite it. The file made here must
        // be removed here: output.fd is still -1, so discardOpened will pass it over.
        const int error = errno;
        if (fd >= 0)
            close(fd);
        if (output.created)
            unlink(name.c_str());
        return failed(std::strerror(error));
    }
    output.fd = fd;
    return true;
}

// Two opened outputs, or an output and standard output, that are one file would interleave
// their lines (a terminal or /dev/null takes both as they come).
bool sameFile(const struct stat &a, const struct stat &b)
{
    // Device and inode together identify a file whatever its name, so links and different
    // spellings of a path are caught too.
    return !S_ISCHR(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Called while handling std::bad_alloc, hence write() on strings that already exist instead of
// std::cerr and concatenation. The results of write are ignored, as there is nowhere left to
// report a failure.
void notEnoughMemory()
{
    // Nothing here may allocate: the progress line is wiped and the message written directly.
    wipeShownProgress();
    static const char message[] = "not enough memory\n";
    [[maybe_unused]] const ssize_t start = write(STDERR_FILENO, program.data(), program.size());
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
}

} // namespace

// The order of the steps matters: signals, then closed streams, opening, comparing, truncating,
// the runs and at last the closing. Returns 0, or 1 after a refused COUNT, unless a failure of an
// output or of prepare ends it with another status.
int runCommandLine(const Options &options, const RunPreparation &prepare)
{
    const bool pointsToStdout = options.pointsFile == "-";
    const bool curvesToStdout = options.convergenceFile == "-";
    // Either file on standard output is enough to move the results to standard error, so that the
    // CSV lines are not mixed with them.
    const int resultsFd = pointsToStdout || curvesToStdout ? STDERR_FILENO : STDOUT_FILENO;
    const bool onTerminal = isatty(STDERR_FILENO) == 1;
    // Before any open: a signal while a FIFO waits for its reader ends the call as it would a run.
    exitOnInterruption(onTerminal ? STDERR_FILENO : -1);

    // Tested before the results' stream because the status differs: standard output is here the
    // place of the points or the curves, which gives 4, while a closed stream for the results
    // gives 3.
    if ((pointsToStdout || curvesToStdout) && closedAtStart[STDOUT_FILENO]) {
        std::cerr << program << "standard output is closed\n";
        return 4;
    }
    if (closedAtStart[resultsFd])
        return resultsClosed(resultsFd);

    const std::string pointsName = pointsToStdout
        ? "standard output"
        : visibleText(options.pointsFile.value_or(""), echoedNameBytes);
    const std::string curvesName = curvesToStdout
        ? "standard output"
        : visibleText(options.convergenceFile.value_or(""), echoedNameBytes);
    // Every output is opened before any is truncated, so that a call that runs nothing changes
    // nothing: a convergence file that cannot be opened leaves the points file as it was.
    OpenedOutput pointsOpened;
    OpenedOutput curvesOpened;
    // Undoes the opening for every return before the OutputFile objects take over: closes what is
    // open and removes what this call made, while files that were there before are kept. Returns 4
    // so that a failed step can end with it directly.
    const auto discardOpened = [&] {
        for (auto [opened, name] : {std::pair{&pointsOpened, &options.pointsFile},
                                    std::pair{&curvesOpened, &options.convergenceFile}}) {
            if (opened->fd < 0)
                continue;
            close(opened->fd);
            opened->fd = -1;
            if (opened->created)
                unlink(name->value_or("").c_str());
        }
        return 4;
    };
    if (options.pointsFile && !pointsToStdout &&
        !openOutputFile(*options.pointsFile, pointsName, onTerminal, pointsOpened))
        return discardOpened();
    if (options.convergenceFile && !curvesToStdout &&
        !openOutputFile(*options.convergenceFile, curvesName, onTerminal, curvesOpened))
        return discardOpened();
    // Catches a call such as "--points out.csv > out.csv", where the shell has already opened the
    // same file. If standard output cannot be examined, the comparison is skipped.
    struct stat standardOutput = {};
    const bool standardOutputKnown = fstat(STDOUT_FILENO, &standardOutput) == 0;
    for (auto [opened, name] :
         {std::pair{&pointsOpened, &pointsName}, std::pair{&curvesOpened, &curvesName}}) {
        if (opened->fd >= 0 && standardOutputKnown && sameFile(opened->file, standardOutput)) {
            std::cerr << program << *name << ": the same file as standard output\n";
            return discardOpened();
        }
    }
    if (pointsOpened.fd >= 0 && curvesOpened.fd >= 0 &&
        sameFile(pointsOpened.file, curvesOpened.file)) {
        std::cerr << program << curvesName << ": the same file as the points file\n";
        return discardOpened();
    }
    for (auto [opened, name] :
         {std::pair{&pointsOpened, &pointsName}, std::pair{&curvesOpened, &curvesName}}) {
        // Only regular files have contents to cut: ftruncate fails on a FIFO or a terminal, which
        // are fine as outputs.
        if (opened->fd >= 0 && S_ISREG(opened->file.st_mode) && ftruncate(opened->fd, 0) != 0) {
            std::cerr << program << *name << ": " << std::strerror(errno) << '\n';
            return discardOpened();
        }
    }

    // Stays null without --points. std::exchange moves the descriptor out of pointsOpened, leaving
    // -1, so that it has one owner and is not closed a second time through the old record.
    std::unique_ptr<OutputFile> pointsFile;
    if (pointsToStdout)
        pointsFile = std::make_unique<OutputFile>(STDOUT_FILENO, true);
    else if (pointsOpened.fd >= 0)
        pointsFile = std::make_unique<OutputFile>(std::exchange(pointsOpened.fd, -1), true);
    // Reads the reason from pointsFile, so it may be called only where that is not null;
    // curvesFailed depends on curvesFile in the same way.
    const auto pointsFailed = [&] {
        std::cerr << program << pointsName << ": " << pointsFile->reason() << '\n';
        return 4;
    };
    std::unique_ptr<OutputFile> curvesFile;
    if (curvesToStdout)
        curvesFile = std::make_unique<OutputFile>(STDOUT_FILENO, true);
    else if (curvesOpened.fd >= 0)
        curvesFile = std::make_unique<OutputFile>(std::exchange(curvesOpened.fd, -1), true);
    const auto curvesFailed = [&] {
        std::cerr << program << curvesName << ": " << curvesFile->reason() << '\n';
        return 4;
    };

    // With the points or the curves on standard output the results go to standard error, where
    // the progress line and the messages are; that descriptor stays open for them.
    OutputFile resultsFile(resultsFd, resultsFd == STDOUT_FILENO);
    std::ostream results(&resultsFile);

    // The second stream is given only when standard error is a terminal; otherwise the window gets
    // null in its place.
    TerminalWindow window(results, onTerminal ? &std::cerr : nullptr);
    // A summary takes the place of the runs' own results.
    window.setFormat(options.summary ? ResultFormat::none : options.format);
    window.setLanguage(options.language);
    // A function rather than a number, so the width can be asked for anew after the terminal is
    // resized. 0 stands for a width that cannot be found out.
    window.setColumns([] {
        winsize size = {};
        return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? std::size_t{size.ws_col} : 0;
    });
    std::optional<PointsWriter> points;
    if (pointsFile) {
        // The header is written before the window learns of the writer, so it precedes every
        // point, and a file that cannot take even that ends the call with 4 before any run.
        points.emplace(*pointsFile, PointsWriter::suitableFormatters());
        if (!points->writeHeader())
            return pointsFailed();
        window.setPointsWriter(&*points);
    }

    int status = 0;
    try {
        RunSource source;
        // Parsing has refused --seed with --carry-on, so at most one branch applies; with neither,
        // source keeps the way it was made with.
        if (options.seed) {
            source.way = RunWay::independent;
            source.seed = *options.seed;
        } else if (options.carryOn) {
            source.way = RunWay::carriedOn;
        }
        source.threads = options.threads;
        // Declared outside the condition because source keeps its address: it must live as long as
        // the series that is made from source.
        PrecomputedRuns precomputed;
        if (prepare) {
            // Anything but 0 from prepare is an exit status and ends the call before a run is
            // made.
            if (const int prepared = prepare(precomputed); prepared != 0)
                return prepared;
            source.precomputed = &precomputed;
        }
        RunSeries series(window, source);
        series.setPointsWritten(points.has_value());
        series.setCollecting(options.summary);
        series.setConvergenceFile(curvesFile.get());
        window.writeStart();
        bool firstSummary = true;
        for (const std::string &count : options.counts) {
            // The inner try belongs to one COUNT: a refused one is reported, sets the status to 1
            // and skips its summary, and the loop goes on. With the counts 100, a refused one and
            // 200, two are run and the call still ends with 1. Failures of the outputs are caught
            // outside the loop and end it.
            try {
                series.run(count, options.repeat);
            } catch (const Exception &e) {
                std::cerr << program << e.Message() << '\n';
                status = 1;
                continue;
            }
            if (const auto summary = series.summary()) {
                // The progress line is wiped first, since the results and the progress may share
                // one terminal.
                window.wipeProgress();
                writeSummary(results, options.format, *summary, firstSummary);
                // Cleared only after a summary was written, so that a refused first COUNT does not
                // use it up and the next one still counts as the first.
                firstSummary = false;
            }
        }
    } catch (const OutputFailure &failure) {
        // The progress line has to go before the message, which would otherwise be added to the
        // end of it.
        window.wipeProgress();
        return failure.output == OutputFailure::points ? pointsFailed()
                                                       : cannotWriteResults(resultsFile);
    } catch (const ConvergenceFileFailure &) {
        window.wipeProgress();
        return curvesFailed();
    }
    // The writer works on *pointsFile, so it must be gone before that file is closed.
    points.reset();
    // Each close is checked, since a write may fail as late as this. The first failure decides the
    // status, points before curves before results, and takes the place of a 1 from a refused
    // COUNT.
    if (pointsFile && !pointsFile->close())
        return pointsFailed();
    if (curvesFile && !curvesFile->close())
        return curvesFailed();
    if (!resultsFile.close())
        return cannotWriteResults(resultsFile);
    return status;
}

// The name comes first so that every message carries it, and the descriptors are held before any
// file is opened: otherwise a file could be given number 1 or 2 and receive the results or
// messages.
int commandLineMain(int argc, char **argv, const CommandLineTool &tool)
{
    setCommandLineProgram(tool.name);
    closedAtStart = holdStandardDescriptors();
    // A closed pipe is an error to report, not a reason to die in silence.
    std::signal(SIGPIPE, SIG_IGN);

    // Spans parsing and printing as well as the runs, because strings are built in all of them and
    // any may throw std::bad_alloc.
    try {
        Options options;
        if (const int status = parseCommandLine(argc, argv, options); status != 0)
            return status;
        if (options.help)
            return printAndExit(std::string(tool.usageStart) + commandLineOptionsHelp +
                                tool.usageEnd);
        if (options.version)
            return printAndExit(programName + ' ' + tool.version + '\n');
        // A tool may bring its own runner, which then gets the parsed options in place of
        // runCommandLine; its return value becomes the exit status.
        return tool.run ? tool.run(options) : runCommandLine(options);
    } catch (const std::bad_alloc &) {
        // What was written stays (a points file cut where the run stopped); nothing more is.
        notEnoughMemory();
        return 5;
    }
}

// circle-area-cli: the estimation on a terminal. One run per COUNT argument, in order, in one
// process, so the runs continue the generator's sequence exactly as clicks on Run do.

#include "EstimationRun.h"
#include "Exception.h"
#include "Interruption.h"
#include "OutputFile.h"
#include "PointsWriter.h"
#include "TerminalWindow.h"
#include "VisibleText.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef CIRCLE_AREA_VERSION
#error "CIRCLE_AREA_VERSION comes from the project's version in CMake"
#endif

namespace {

constexpr char usage[] =
    "Usage: circle-area-cli [OPTION ...] [COUNT ...]\n"
    "Estimates the area of the unit circle from COUNT random points in the square [-1, 1]^2,\n"
    "one run per COUNT in the given order (one run of 1000 points without a COUNT).\n"
    "The runs of one call continue the same random sequence, so they match the window's runs\n"
    "since its start.\n"
    "\n"
    "  --format FORMAT  how each run's results are printed to standard output:\n"
    "                     text  the window's three result lines (the default)\n"
    "                     csv   a header line run,points,inside,area,error_percent and one row\n"
    "                           per run\n"
    "                     json  one JSON object per line per run, with the same fields\n"
    "  --points FILE    write every point of every run to FILE as CSV lines run,index,x,y,inside\n"
    "                   after a header line (index counts from 1; x and y read back to the same\n"
    "                   single-precision values; inside is 1 or 0); FILE - is standard output,\n"
    "                   and then the results go to standard error\n"
    "  --version        print the version and exit\n"
    "  -h, --help       show this help and exit\n"
    "  --               treat every following argument as a COUNT\n"
    "Options also take their value as --format=FORMAT and --points=FILE.\n"
    "\n"
    "Exit status:\n"
    "  0    every COUNT was accepted and everything was written\n"
    "  1    a COUNT was refused (the other counts still run)\n"
    "  2    usage error: an unknown option, a bad or missing option value\n"
    "  3    the results could not be written\n"
    "  4    the points file could not be opened or written\n"
    "  130  interrupted (SIGINT), 143 terminated (SIGTERM)\n";

constexpr char program[] = "circle-area-cli: ";

struct Options {
    ResultFormat format = ResultFormat::text;
    std::optional<std::string> pointsFile;
    std::vector<std::string> counts;
    bool help = false;
    bool version = false;
};

int usageError(const std::string &message)
{
    std::cerr << program << message << "\nTry 'circle-area-cli --help'.\n";
    return 2;
}

// "-5" is a count (refused later, with the reason); "-x" or "--x" is an option.
bool looksLikeOption(std::string_view argument)
{
    return argument.size() > 1 && argument[0] == '-' && !(argument[1] >= '0' && argument[1] <= '9');
}

std::string quoted(std::string_view text) { return "'" + visibleText(text) + "'"; }

// Reads the arguments into `options`; returns 0, or the exit status of a usage error (reported).
int parse(int argc, char **argv, Options &options)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || !looksLikeOption(argument)) {
            options.counts.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return 0;
        }
        if (argument == "--version") {
            options.version = true;
            return 0;
        }
        // --format and --points, with their value in the same argument or the next one.
        const std::string_view name = argument.substr(0, argument.find('='));
        if (name != "--format" && name != "--points")
            return usageError("unknown option " + quoted(argument));
        std::optional<std::string_view> value;
        if (name.size() < argument.size())
            value = argument.substr(name.size() + 1);
        else if (i + 1 < argc)
            value = argv[++i];
        if (!value || value->empty())
            return usageError("option '" + std::string(name) + "' needs a value");
        if (name == "--points") {
            options.pointsFile = std::string(*value);
        } else if (*value == "text") {
            options.format = ResultFormat::text;
        } else if (*value == "csv") {
            options.format = ResultFormat::csv;
        } else if (*value == "json") {
            options.format = ResultFormat::json;
        } else {
            return usageError("unknown format " + quoted(*value) + " (text, csv or json)");
        }
    }
    if (options.counts.empty())
        options.counts.emplace_back("1000");
    return 0;
}

int cannotWriteResults(const OutputFile &results)
{
    std::cerr << program << "cannot write the results: " << results.reason() << '\n';
    return 3;
}

int printAndExit(std::string_view text)
{
    OutputFile out(STDOUT_FILENO, true);
    std::ostream stream(&out);
    stream << text;
    return out.close() ? 0 : cannotWriteResults(out);
}

} // namespace

int main(int argc, char **argv)
{
    // A closed pipe is an error to report, not a reason to die in silence.
    std::signal(SIGPIPE, SIG_IGN);

    Options options;
    if (const int status = parse(argc, argv, options); status != 0)
        return status;
    if (options.help)
        return printAndExit(usage);
    if (options.version)
        return printAndExit("circle-area-cli " CIRCLE_AREA_VERSION "\n");

    const bool pointsToStdout = options.pointsFile == "-";
    const std::string pointsName =
        pointsToStdout ? "standard output" : visibleText(options.pointsFile.value_or(""));
    std::unique_ptr<OutputFile> pointsFile;
    if (pointsToStdout) {
        pointsFile = std::make_unique<OutputFile>(STDOUT_FILENO, true);
    } else if (options.pointsFile) {
        const int fd =
            open(options.pointsFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            std::cerr << program << pointsName << ": " << std::strerror(errno) << '\n';
            return 4;
        }
        pointsFile = std::make_unique<OutputFile>(fd, true);
    }
    const auto pointsFailed = [&] {
        std::cerr << program << pointsName << ": " << pointsFile->reason() << '\n';
        return 4;
    };

    // With the points on standard output the results go to standard error, where the progress
    // line and the messages are; that descriptor stays open for them.
    OutputFile resultsFile(pointsToStdout ? STDERR_FILENO : STDOUT_FILENO, !pointsToStdout);
    std::ostream results(&resultsFile);
    const bool onTerminal = isatty(STDERR_FILENO) == 1;
    exitOnInterruption(onTerminal ? STDERR_FILENO : -1);

    TerminalWindow window(results, onTerminal ? &std::cerr : nullptr);
    window.setFormat(options.format);
    std::optional<PointsWriter> points;
    if (pointsFile) {
        points.emplace(*pointsFile, PointsWriter::suitableFormatters());
        if (!points->writeHeader())
            return pointsFailed();
        window.setPointsWriter(&*points);
    }

    int status = 0;
    try {
        window.writeStart();
        for (const std::string &count : options.counts) {
            window.setCountText(count);
            try {
                runEstimation(window);
            } catch (const Exception &e) {
                std::cerr << program << e.Message() << '\n';
                status = 1;
            }
        }
    } catch (const OutputFailure &failure) {
        window.wipeProgress();
        return failure.output == OutputFailure::points ? pointsFailed()
                                                       : cannotWriteResults(resultsFile);
    }
    points.reset();
    if (pointsFile && !pointsFile->close())
        return pointsFailed();
    if (!resultsFile.close())
        return cannotWriteResults(resultsFile);
    return status;
}

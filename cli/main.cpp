// circle-area-cli: the estimation on a terminal. One run per COUNT argument, in order, in one
// process, so the runs continue the generator's sequence exactly as clicks on Run do.

#include "EstimationRun.h"
#include "Exception.h"
#include "TerminalWindow.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char usage[] =
    "Usage: circle-area-cli [COUNT ...]\n"
    "Estimates the area of the unit circle from COUNT random points in the square [-1, 1]^2,\n"
    "one run per COUNT in the given order (one run of 1000 points without a COUNT).\n"
    "Prints each run's three result lines to standard output. The runs of one call continue\n"
    "the same random sequence, so they match the window's runs since its start.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --          treat every following argument as a COUNT\n"
    "\n"
    "Exit status: 0 when every COUNT was accepted, 1 when one was refused, 2 on a usage error.\n";

// "-5" is a count (refused later, with the reason); "-x" or "--x" is an option.
bool looksLikeOption(std::string_view argument)
{
    return argument.size() > 1 && argument[0] == '-' && !(argument[1] >= '0' && argument[1] <= '9');
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> counts;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            std::cout << usage;
            return 0;
        } else if (!optionsEnded && looksLikeOption(argument)) {
            std::cerr << "circle-area-cli: unknown option '" << argument << "'\n"
                      << "Try 'circle-area-cli --help'.\n";
            return 2;
        } else {
            counts.emplace_back(argument);
        }
    }
    if (counts.empty())
        counts.emplace_back("1000");

    TerminalWindow window(std::cout, isatty(STDERR_FILENO) ? &std::cerr : nullptr);
    int status = 0;
    for (const std::string &count : counts) {
        window.setCountText(count);
        try {
            RunEstimation(window);
        } catch (const Exception &e) {
            std::cout.flush();
            std::cerr << "circle-area-cli: " << e.Message() << '\n';
            status = 1;
        }
    }
    std::cout.flush();
    return std::cout ? status : 1;
}

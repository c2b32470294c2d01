// circle-area-cli as a user calls it: arguments in, standard output, standard error and the
// exit status out.
#include "EstimationRun.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

namespace {

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

Outcome runCli(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), CLI_PATH);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    Outcome outcome;
    if (spawned == 0) {
        // The outputs are small: standard error is read after standard output has closed.
        outcome.out = readAll(outPipe[0]);
        outcome.err = readAll(errPipe[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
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

TEST(CommandLine, HelpPrintsTheUsage)
{
    for (const char *option : {"--help", "-h"}) {
        const Outcome outcome = runCli({"1000", option});
        EXPECT_EQ(outcome.out.rfind("Usage: circle-area-cli [COUNT ...]\n", 0), 0u) << option;
        EXPECT_EQ(outcome.err, "") << option;
        EXPECT_EQ(outcome.status, 0) << option;
    }
}

TEST(CommandLine, AnUnknownOptionIsAUsageErrorAndNothingRuns)
{
    for (const char *option : {"--fast", "-x"}) {
        const Outcome outcome = runCli({"1000", option});
        EXPECT_EQ(outcome.out, "") << option;
        EXPECT_EQ(outcome.err,
                  std::string("circle-area-cli: unknown option '") + option +
                      "'\nTry 'circle-area-cli --help'.\n")
            << option;
        EXPECT_EQ(outcome.status, 2) << option;
    }
}

} // namespace

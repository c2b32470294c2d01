// The real circle-area, started offscreen and driven from inside by a test plugin: its window
// closed before a run, during one and during a run inside a run, or the program asked to quit,
// the process ends normally with status 0, at once, and nothing of an abandoned run is shown;
// it tells the desktop its application id, its version and its icon. Under an address-space or
// a data limit, a count that does not fit is refused at once, memory taken while a run goes on
// ends the run in an error box that says where it stopped, and the next run works.
#include "EstimationRun.h"
#include "MemoryGuard.h"
#include "store/PointStore.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

struct ExecutableCase {
    const char *name;
    QStringList arguments;
    const char *drive;
    std::vector<std::string> expectedOutput;
};

void PrintTo(const ExecutableCase &c, std::ostream *out) { *out << c.name; }

class Executable : public testing::TestWithParam<ExecutableCase> {};

// The program offscreen, with the driver loaded and told what to do.
void driveWith(QProcess &program, const char *drive)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(WINDOW_DRIVER_PLUGIN_PATH));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                       QStringLiteral("circle-area-window-driver"));
    environment.insert(QStringLiteral("CIRCLE_AREA_DRIVE"), QString::fromLatin1(drive));
    program.setProcessEnvironment(environment);
}

std::vector<std::string> linesOf(const QByteArray &output)
{
    std::vector<std::string> lines;
    for (const QString &line :
         QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.push_back(line.toStdString());
    return lines;
}

bool isClosingLine(const std::string &line)
{
    return line.starts_with("closing with ") || line.starts_with("quitting with ");
}

// The count of a run the window is closed during, "{N}" in a case ({M}, three quarters of it,
// for a run inside it): 2,000,000,000 where the memory free holds that many points, which the
// program makes sure of before it starts the run; otherwise as many as half the memory free
// holds (the other half for whatever else this machine starts meanwhile). Empty where that is
// fewer than 200,000,000, about two seconds of the window's run: too short a run to be still
// under way when the window closes.
std::optional<std::int64_t> longRunCount()
{
    constexpr std::int64_t most = 2'000'000'000;
    constexpr std::int64_t fewest = 200'000'000;
    std::optional<std::size_t> free = MemoryGuard::machineHeadroom();
    if (const auto limits = MemoryGuard::limitsHeadroom())
        free = std::min(free.value_or(*limits), *limits);
    if (!free)
        return most;
    constexpr std::int64_t sample = 1'000'000;
    const double bytesAPoint =
        static_cast<double>(PointStore::bytesFor(sample, PointStore::widthFor(1))) / sample;
    if (static_cast<double>(*free) >= bytesAPoint * most * 1.01)
        return most;
    // In whole millions.
    const auto count =
        static_cast<std::int64_t>(static_cast<double>(*free) / 2 / bytesAPoint) / sample * sample;
    if (count < fewest)
        return std::nullopt;
    return count;
}

std::string replaced(std::string text, const std::string &what, const std::string &with)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

TEST_P(Executable, EndsWithStatusZeroAtOnceOnceClosed)
{
    using Clock = std::chrono::steady_clock;
    const ExecutableCase &c = GetParam();
    std::string drive = c.drive;
    std::vector<std::string> expectedOutput = c.expectedOutput;
    if (drive.find("{N}") != std::string::npos) {
        const std::optional<std::int64_t> n = longRunCount();
        if (!n)
            GTEST_SKIP() << "half the memory free here holds fewer than 200,000,000 points, too "
                            "short a run to close the window during";
        const std::int64_t m = *n / 4 * 3;
        drive = replaced(replaced(drive, "{N}", std::to_string(*n)), "{M}", std::to_string(m));
        for (std::string &said : expectedOutput)
            said = replaced(replaced(said, "{N}", std::to_string(*n)), "{M}", std::to_string(m));
        std::printf("%s: %s\n", c.name, drive.c_str());
    }
    QProcess program;
    driveWith(program, drive.c_str());
    program.start(QStringLiteral(CIRCLE_AREA_EXECUTABLE), c.arguments);
    ASSERT_TRUE(program.waitForStarted(10000));

    // The driver says so just before it closes the window; the time runs from there.
    QByteArray output;
    Clock::time_point closed;
    bool closing = false;
    while (!closing && program.waitForReadyRead(20000)) {
        output += program.readAllStandardOutput();
        for (const std::string &line : linesOf(output))
            closing = closing || isClosingLine(line);
        closed = Clock::now();
    }
    ASSERT_TRUE(closing) << "the window was never closed; output:\n" << output.toStdString();
    // A program that went on with its run would go on for minutes.
    const bool ended = program.waitForFinished(10000);
    const double seconds = std::chrono::duration<double>(Clock::now() - closed).count();
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "circle-area was still running 10 s after its window was closed";
    std::printf("%s: ended %.3f s after the window was closed\n", c.name, seconds);
    testing::Test::RecordProperty("milliseconds_from_closing_to_exit",
                                  static_cast<int>(seconds * 1000));
    // Generous, for a busy machine: the program itself takes a few milliseconds.
    EXPECT_LT(seconds, 3.0);

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    output += program.readAllStandardOutput();
    EXPECT_EQ(linesOf(output), expectedOutput) << "standard error:\n"
                                               << program.readAllStandardError().toStdString();
}

std::string line(const char *prefix, const char *number) { return std::string(prefix) + number; }

// What the driver says for a window closed (`how`: "closing", or "quitting" for the program
// asked to quit) with `lines` lines in the result list and the progress maximum at `maximum`,
// during a run or not; then the result list as the program ends.
enum class During { aRun, noRun };

std::vector<std::string> closedWith(const char *how, int lines, const char *maximum, During during,
                                    std::vector<std::string> results)
{
    std::vector<std::string> said{"layout: left to right",
                                  std::string(how) + " with " + std::to_string(lines) +
                                      " line(s) shown and the progress "
                                      "maximum at " +
                                      maximum,
                                  during == During::aRun ? "a run is under way"
                                                         : "no run is under way",
                                  "the window is closed"};
    said.insert(said.end(), results.begin(), results.end());
    return said;
}

INSTANTIATE_TEST_SUITE_P(
    WindowClosed, Executable,
    testing::Values(
        ExecutableCase{"BeforeAnyRun",
                       {},
                       "close",
                       closedWith("closing", 1, "100", During::noRun, {"Result..."})},
        // Abandoned runs say nothing more: no result lines, no error box, no "the run has ended".
        ExecutableCase{"DuringARun",
                       {},
                       "run {N}, close after 300 ms",
                       closedWith("closing", 1, "{N}", During::aRun, {"Result..."})},
        ExecutableCase{"DuringARunInsideARun",
                       {},
                       "run {N}, run {M} after 200 ms, close after 200 ms",
                       closedWith("closing", 1, "{M}", During::aRun, {"Result..."})},
        ExecutableCase{"AskedToQuitDuringARun",
                       {},
                       "run {N}, quit after 300 ms",
                       closedWith("quitting", 1, "{N}", During::aRun, {"Result..."})},
        // A run that has ended before the window closes has shown its lines.
        ExecutableCase{"AfterARun",
                       {},
                       "run 10000, then close",
                       [] {
                           auto said = closedWith("closing", 4, "10000", During::noRun,
                                                  {"Result...", line(insideCountPrefix, "7845"),
                                                   line(areaPrefix, "3.13800"),
                                                   line(errorPrefix, "0.11436")});
                           said.insert(said.begin() + 1, "the run has ended");
                           return said;
                       }()},
        ExecutableCase{"PresentsItselfToTheDesktop",
                       {},
                       "identify, close",
                       [] {
                           auto said =
                               closedWith("closing", 1, "100", During::noRun, {"Result..."});
                           said.insert(said.begin() + 1,
                                       {"desktop file name: " CIRCLE_AREA_APP_ID,
                                        "version: " CIRCLE_AREA_VERSION,
                                        "window icon: 16x16 22x22 24x24 32x32 48x48 64x64 "
                                        "128x128 256x256"});
                           return said;
                       }()},
        // Qt's own options (-reverse mirrors every window) are not passed on either.
        ExecutableCase{"WithOptionsOnTheCommandLine",
                       {QStringLiteral("-reverse"), QStringLiteral("--count"), QStringLiteral("5")},
                       "close",
                       closedWith("closing", 1, "100", During::noRun, {"Result..."})}),
    [](const testing::TestParamInfo<ExecutableCase> &info) { return info.param.name; });

// A limit set in the child before it starts the program, as `ulimit -v` or `-d` sets it.
struct LimitCase {
    const char *name;
    int resource;
    rlim_t bytes;
    const char *drive;
    // Regular expressions, one a line of what the driver says.
    std::vector<std::string> expectedOutput;
};

void PrintTo(const LimitCase &c, std::ostream *out) { *out << c.name; }

class UnderAMemoryLimit : public testing::TestWithParam<LimitCase> {};

std::string literally(const std::string &text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

TEST_P(UnderAMemoryLimit, ReportsInABoxAndRunsAgain)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps terabytes of shadow memory, past any such limit";
#endif
    const LimitCase &c = GetParam();
    QProcess program;
    driveWith(program, c.drive);
    program.setChildProcessModifier([&c] {
        const rlimit limit{c.bytes, c.bytes};
        setrlimit(c.resource, &limit);
    });
    program.start(QStringLiteral(CIRCLE_AREA_EXECUTABLE));
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool ended = program.waitForFinished(120000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    const QByteArray output = program.readAllStandardOutput();
    const std::string errors = program.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(program.exitCode(), 0);
    const std::vector<std::string> lines = linesOf(output);
    ASSERT_EQ(lines.size(), c.expectedOutput.size()) << output.toStdString() << errors;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(c.expectedOutput[i])))
            << "line " << i << ": " << lines[i] << "\nexpected: " << c.expectedOutput[i];
}

// The driver's lines for runs of 1000, of `count` (that fails with `box`) and of 1000, with the
// second run's results in `lastRun`.
std::vector<std::string> failedBetweenRuns(const std::string &box, std::vector<std::string> lastRun)
{
    std::vector<std::string> said{"layout: left to right",
                                  "the run has ended",
                                  "box: " + box,
                                  "the run has ended",
                                  "closing with 7 line\\(s\\) shown and the progress maximum "
                                  "at 1000",
                                  "no run is under way",
                                  "the window is closed",
                                  literally("Result..."),
                                  literally(line(insideCountPrefix, "788")),
                                  literally(line(areaPrefix, "3.15200")),
                                  literally(line(errorPrefix, "0.33127"))};
    said.insert(said.end(), lastRun.begin(), lastRun.end());
    return said;
}

// A refused count draws nothing: the next run gives the second run's reference results.
const std::vector<std::string> secondReferenceRun{literally(line(insideCountPrefix, "806")),
                                                  literally(line(areaPrefix, "3.22400")),
                                                  literally(line(errorPrefix, "2.62310"))};

// About 2.9 GiB, as `ulimit -v 3000000` gives: far from the 8 GB of 1,000,000,000 points, and
// room for 100,000,000.
constexpr rlim_t threeMillionKiB = rlim_t(3000000) * 1024;

INSTANTIATE_TEST_SUITE_P(
    MemoryLimits, UnderAMemoryLimit,
    testing::Values(
        LimitCase{"AddressSpaceRefusesACountThatCannotFit", RLIMIT_AS, threeMillionKiB,
                  "run 1000, then run 1,000,000,000, then run 1000, then close",
                  failedBetweenRuns("Not enough memory for 1000000000 points", secondReferenceRun)},
        LimitCase{"DataLimitRefusesACountThatCannotFit", RLIMIT_DATA, threeMillionKiB,
                  "run 1000, then run 1,000,000,000, then run 1000, then close",
                  failedBetweenRuns("Not enough memory for 1000000000 points", secondReferenceRun)},
        // Everything the limit leaves taken while the run goes on: the box still opens, names
        // the count typed and the points made, and once the memory is back the next run works
        // (from wherever the sequence stopped).
        LimitCase{"MemoryTakenDuringARun", RLIMIT_AS, threeMillionKiB,
                  "run 1000, then run 100,000,000, grab after 100 ms, then run 1000, then close",
                  failedBetweenRuns("Not enough memory for 100000000 points; the run stopped "
                                    "after [1-9][0-9]{0,2}(,[0-9]{3})*",
                                    {literally(insideCountPrefix) + "[0-9]+",
                                     literally(areaPrefix) + "[0-9]\\.[0-9]{5}",
                                     literally(errorPrefix) + "[0-9]+\\.[0-9]{5}"})}),
    [](const testing::TestParamInfo<LimitCase> &info) { return info.param.name; });

} // namespace

// The real circle-area, started offscreen and driven from inside by a test plugin: its window
// closed before a run, during one and during a run inside a run, or the program asked to quit,
// the process ends normally with status 0, at once, and nothing of an abandoned run is shown;
// it tells the desktop its application id, its version and its icon.
#include "EstimationRun.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ExecutableCase {
    const char *name;
    QStringList arguments;
    const char *drive;
    std::vector<std::string> expectedOutput;
};

void PrintTo(const ExecutableCase &c, std::ostream *out) { *out << c.name; }

class Executable : public testing::TestWithParam<ExecutableCase> {};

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

TEST_P(Executable, EndsWithStatusZeroAtOnceOnceClosed)
{
    using Clock = std::chrono::steady_clock;
    const ExecutableCase &c = GetParam();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(WINDOW_DRIVER_PLUGIN_PATH));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                       QStringLiteral("circle-area-window-driver"));
    environment.insert(QStringLiteral("CIRCLE_AREA_DRIVE"), QString::fromLatin1(c.drive));
    program.setProcessEnvironment(environment);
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
    EXPECT_EQ(linesOf(output), c.expectedOutput) << "standard error:\n"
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
                       "run 2,000,000,000, close after 300 ms",
                       closedWith("closing", 1, "2000000000", During::aRun, {"Result..."})},
        ExecutableCase{"DuringARunInsideARun",
                       {},
                       "run 2,000,000,000, run 1,500,000,000 after 200 ms, close after 200 ms",
                       closedWith("closing", 1, "1500000000", During::aRun, {"Result..."})},
        ExecutableCase{"AskedToQuitDuringARun",
                       {},
                       "run 2,000,000,000, quit after 300 ms",
                       closedWith("quitting", 1, "2000000000", During::aRun, {"Result..."})},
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

} // namespace

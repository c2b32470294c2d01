// The real circle-area, started offscreen and driven from inside by a test plugin: its window
// closed before a run and during one, the process ends normally with status 0; it tells the
// desktop its application id, its version and its icon.
#include "EstimationRun.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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

TEST_P(Executable, EndsWithStatusZero)
{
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
    ASSERT_TRUE(program.waitForFinished(60000)) << "circle-area did not end";

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    std::vector<std::string> lines;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.push_back(line.toStdString());
    EXPECT_EQ(lines, c.expectedOutput) << "standard error:\n"
                                       << program.readAllStandardError().toStdString();
}

std::string line(const char *prefix, const char *number) { return std::string(prefix) + number; }

INSTANTIATE_TEST_SUITE_P(
    WindowClosed, Executable,
    testing::Values(
        ExecutableCase{"BeforeAnyRun", {}, "close", {"layout: left to right", "Result..."}},
        ExecutableCase{"DuringARun",
                       {},
                       "run 10000, close",
                       {"layout: left to right",
                        "closing with 1 line(s) shown and the progress maximum at 10000",
                        "the run has ended", "Result...", line(insideCountPrefix, "7845"),
                        line(areaPrefix, "3.13800"), line(errorPrefix, "0.11436")}},
        ExecutableCase{"PresentsItselfToTheDesktop",
                       {},
                       "identify, close",
                       {"layout: left to right", "desktop file name: " CIRCLE_AREA_APP_ID,
                        "version: " CIRCLE_AREA_VERSION,
                        "window icon: 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256",
                        "Result..."}},
        // Qt's own options (-reverse mirrors every window) are not passed on either.
        ExecutableCase{"WithOptionsOnTheCommandLine",
                       {QStringLiteral("-reverse"), QStringLiteral("--count"), QStringLiteral("5")},
                       "close",
                       {"layout: left to right", "Result..."}}),
    [](const testing::TestParamInfo<ExecutableCase> &info) { return info.param.name; });

} // namespace

/*
 * Drives a TerminalWindow through string streams and compares the exact characters it writes, so
 * each carriage return and padding space counts. Results and progress go to separate streams,
 * which lets a test show that drawing or wiping the progress line leaves the results alone. Time
 * moves where a test adds to the clock, so the limits on drawing are met or missed by a known
 * margin. The last tests pass whole runs through appendRun and look at the output format and at a
 * stream that refuses writes.
 */
#include "TerminalWindow.h"

#include "EstimationRun.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace std::chrono_literals;

// A terminal window on string streams with a clock the test moves by hand.
struct Terminal {
    std::ostringstream results;
    std::ostringstream progress;
    std::chrono::steady_clock::time_point now{};
    // The members above must stay declared first, since the window takes both streams and its
    // clock reads now on each call. The lambda holds this, so a copied or moved Terminal would
    // keep reading the old object's clock.
    TerminalWindow window{results, &progress, [this] { return now; }};
};

TEST(TerminalWindow, KeepsOnlyACountOfThePoints)
{
    Terminal terminal;
    TerminalWindow &window = terminal.window;
    EXPECT_EQ(window.pointCount(), 0);
    window.addPoint(0.5, 0.5, "", clRed);
    window.addPoint(0.9, 0.9, "", clBlue);
    EXPECT_EQ(window.pointCount(), 2);
    window.clearPoints();
    EXPECT_EQ(window.pointCount(), 0);
}

TEST(TerminalWindow, AShortRunShowsNoProgress)
{
    Terminal terminal;
    terminal.window.setProgressMax(1000);
    for (int position = 0; position < 1000; position += 100) {
        // Ten steps of 10 ms make 100 ms in all, well under the half second before a first line.
        // As nothing was drawn, the result line below has nothing to wipe and the progress stream
        // stays empty.
        terminal.now += 10ms;
        terminal.window.setProgressPosition(position);
    }
    terminal.window.appendResultLine("line");
    terminal.window.setProgressPosition(0);
    EXPECT_EQ(terminal.progress.str(), "");
    EXPECT_EQ(terminal.results.str(), "line\n");
}

TEST(TerminalWindow, ALongRunShowsProgressAndWipesItBeforeTheResults)
{
    Terminal terminal;
    TerminalWindow &window = terminal.window;
    window.setProgressMax(1000000);
    window.setProgressPosition(0);
    terminal.now += 400ms;
    window.setProgressPosition(100);
    EXPECT_EQ(terminal.progress.str(), "") << "shown before half a second";

    terminal.now += 200ms;
    // At 600 ms after the maximum was set the first line is due. 5000 of 1000000 is 0.5 %, shown
    // as 0%: the percentage is cut, not rounded, just as 999900 further down gives 99% and not
    // 100%.
    window.setProgressPosition(5000);
    EXPECT_EQ(terminal.progress.str(), "\r0% (5000 of 1000000 points)");

    terminal.now += 50ms; // too soon for a new line
    window.setProgressPosition(5100);
    EXPECT_EQ(terminal.progress.str(), "\r0% (5000 of 1000000 points)");

    // 150 ms have now passed since the last drawn line; the refused call at 50 ms did not start
    // the wait again.
    terminal.now += 100ms;
    window.setProgressPosition(999900);
    const std::string shown = "\r0% (5000 of 1000000 points)\r99% (999900 of 1000000 points)";
    EXPECT_EQ(terminal.progress.str(), shown);

    // A result first blanks the progress line: back to the start, 30 spaces over its 30
    // characters, and back again. Without that, on a terminal showing both streams, the tail of
    // the progress line would stand behind a shorter result.
    window.appendResultLine("first line");
    const std::string longest = "99% (999900 of 1000000 points)";
    const std::string wiped = shown + "\r" + std::string(longest.size(), ' ') + "\r";
    EXPECT_EQ(terminal.progress.str(), wiped);
    window.appendResultLine("second line");
    window.setProgressPosition(0);
    EXPECT_EQ(terminal.progress.str(), wiped) << "wiped once only";
    EXPECT_EQ(terminal.results.str(), "first line\nsecond line\n");
}

TEST(TerminalWindow, RunsCountedWithoutTheWindowShowHowManyAreDone)
{
    Terminal terminal;
    TerminalWindow &window = terminal.window;
    // The call with no runs done starts the half second, so the call at 300 ms draws nothing and
    // the one at 600 ms does.
    window.setRunsProgress(0, 400);
    terminal.now += 300ms;
    window.setRunsProgress(100, 400);
    EXPECT_EQ(terminal.progress.str(), "") << "shown before half a second";
    terminal.now += 300ms;
    window.setRunsProgress(200, 400);
    EXPECT_EQ(terminal.progress.str(), "\r50% (200 of 400 runs)");
    terminal.now += 50ms;
    window.setRunsProgress(300, 400);
    EXPECT_EQ(terminal.progress.str(), "\r50% (200 of 400 runs)") << "redrawn at most every 100 ms";
    // The last run wipes the line at once, although the clock stands only 50 ms after the last
    // drawing: the wait between drawings does not hold back the end.
    window.setRunsProgress(400, 400);
    const std::string line = "50% (200 of 400 runs)";
    EXPECT_EQ(terminal.progress.str(), '\r' + line + '\r' + std::string(line.size(), ' ') + '\r');
}

TEST(TerminalWindow, TheProgressLineFitsTheTerminalWithAColumnToSpare)
{
    // The full line has 30 characters and needs 31 columns, because one is left free. At 30
    // columns the bare percentage takes its place; its 3 characters need 4 columns, so at 3
    // nothing is written.
    const struct {
        std::size_t columns;
        std::string shown;
    } cases[] = {
        {0, "\r50% (500000 of 1000000 points)"}, // a size nobody set: no limit
        {31, "\r50% (500000 of 1000000 points)"}, {30, "\r50%"}, {4, "\r50%"}, {3, ""}, {1, ""},
    };
    for (const auto &c : cases) {
        Terminal terminal;
        terminal.window.setColumns([&] { return c.columns; });
        terminal.window.setProgressMax(1000000);
        terminal.now += 600ms;
        terminal.window.setProgressPosition(500000);
        EXPECT_EQ(terminal.progress.str(), c.shown) << c.columns << " columns";
    }
}

TEST(TerminalWindow, AShorterLineCoversTheRestOfALongerOne)
{
    Terminal terminal;
    TerminalWindow &window = terminal.window;
    window.setProgressMax(20000);
    terminal.now += 1s;
    window.setProgressPosition(19900);
    terminal.now += 1s;
    // Nothing has wiped the first run's line by now, so its 27 characters are still on the
    // terminal. The new line has 24 and must be followed by 3 spaces to cover the rest.
    window.setProgressMax(20000); // a second run on the same terminal
    terminal.now += 1s;
    window.setProgressPosition(100);
    EXPECT_EQ(terminal.progress.str(),
              "\r99% (19900 of 20000 points)\r0% (100 of 20000 points)   ");
}

TEST(TerminalWindow, WithoutAProgressStreamNothingIsShown)
{
    std::ostringstream results;
    auto now = std::chrono::steady_clock::time_point{};
    TerminalWindow window(results, nullptr, [&] { return now; });
    window.setProgressMax(100000);
    // Ten seconds and half the points would be enough to draw a line if there were a stream for
    // it.
    now += 10s;
    window.setProgressPosition(50000);
    window.appendResultLine("line");
    EXPECT_EQ(results.str(), "line\n");
}

} // namespace

namespace {

// A run's results as the estimation run hands them over: three lines, then the numbers.
void appendRun(TerminalWindow &window, const RunResult &result)
{
    window.setProgressMax(result.points);
    window.appendResultLine(insideCountPrefix + std::to_string(result.inside));
    window.appendResultLine(areaPrefix + resultText(result.area));
    window.appendResultLine(errorPrefix + resultText(result.errorPercent));
    // Each format uses one half of these calls: text shows the three lines above and nothing for
    // this one, while csv and json drop those lines and write their row here. A run written by
    // both would appear twice.
    window.appendResult(result);
    window.setProgressPosition(0);
}

TEST(TerminalWindow, WritesEachRunInTheChosenFormat)
{
    const struct {
        ResultFormat format;
        std::string expected;
    } cases[] = {
        {ResultFormat::text,
         std::string(insideCountPrefix) + "788\n" + areaPrefix + "3.15200\n" + errorPrefix +
             "0.33127\n" + insideCountPrefix + "3\n" + areaPrefix + "4.00000\n" + errorPrefix +
             "27.32395\n"},
        {ResultFormat::csv,
         "run,points,inside,area,error_percent\n"
         "1,1000,788,3.15200,0.33127\n"
         "2,3,3,4.00000,27.32395\n"},
        {ResultFormat::json,
         "{\"run\":1,\"points\":1000,\"inside\":788,\"area\":3.15200,\"error_percent\":0.33127}\n"
         "{\"run\":2,\"points\":3,\"inside\":3,\"area\":4.00000,\"error_percent\":27.32395}\n"},
    };
    for (const auto &c : cases) {
        std::ostringstream results;
        TerminalWindow window(results, nullptr);
        window.setFormat(c.format);
        // Comes once, before the first run: csv gets its header here, and the other two formats
        // expect nothing from it.
        window.writeStart();
        // No run number is passed, so the 1 and 2 in the expected rows are the window's own count
        // of the results it was handed.
        appendRun(window, {1000, 788, 3.152f, 0.33127f});
        appendRun(window, {3, 3, 4.0f, 27.32395f});
        EXPECT_EQ(results.str(), c.expected) << static_cast<int>(c.format);
    }
}

TEST(TerminalWindow, AResultThatCannotBeWrittenRaisesAnOutputFailure)
{
    for (const ResultFormat format : {ResultFormat::text, ResultFormat::csv, ResultFormat::json}) {
        std::ostringstream results;
        // With badbit set beforehand each insertion into the stream fails, with no need for a full
        // disk or a closed pipe.
        results.setstate(std::ios::badbit);
        TerminalWindow window(results, nullptr);
        window.setFormat(format);
        try {
            // Any of the calls in appendRun may throw, since text writes at the first line and the
            // other formats at the numbers. Returning normally is the failure, as a lost result
            // would then go unnoticed.
            appendRun(window, {10, 7, 2.8f, 10.87324f});
            ADD_FAILURE() << "no failure for format " << static_cast<int>(format);
        } catch (const OutputFailure &failure) {
            EXPECT_EQ(failure.output, OutputFailure::results);
        }
    }
}

} // namespace

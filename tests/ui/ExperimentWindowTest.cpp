// The Experiment window worked as a user works it: its runs of each way against
// circle-area-cli's, Stop and closing, the main window's runs beside it, several windows at once,
// its fields' errors, its keyboard and its files.

#include "experiment/ExperimentWindow.h"
#include "AddressSpaceLimit.h"
#include "ContextMenus.h"
#include "ErrorBoxes.h"
#include "Exception.h"
#include "ExperimentTable.h"
#include "ShownForm.h"
#include "TChart.h"
#include "WindowSystem.h"
#include "render/ChartRenderer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <future>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>

namespace {

// What circle-area-cli prints for these arguments, in a fresh process.
QByteArray cli(const QStringList &arguments)
{
    // Failing to start, running past a minute or a non-zero exit code all give a text beginning
    // "circle-area-cli failed", so the comparison in the calling test fails and shows the reason.
    QProcess process;
    process.start(QStringLiteral(CLI_PATH), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "circle-area-cli failed: " + process.readAllStandardError();
    return process.readAllStandardOutput();
}

using Way = ExperimentWindow::Way;

const Way allWays[] = {Way::independent, Way::restarting, Way::carriedOn};

const char *wayName(Way way)
{
    switch (way) {
    case Way::independent:
        return "independent";
    case Way::restarting:
        return "restarting";
    case Way::carriedOn:
        return "carried on";
    }
    return "";
}

// The command line's options for the way: a seed makes the runs independent.
QStringList wayOptions(Way way, std::uint64_t seed = 1)
{
    switch (way) {
    case Way::independent:
        return {QStringLiteral("--seed"), QString::number(seed)};
    case Way::restarting:
        return {};
    case Way::carriedOn:
        return {QStringLiteral("--carry-on")};
    }
    return {};
}

QByteArray cliRuns(int runs, int points, Way way = Way::restarting, std::uint64_t seed = 1)
{
    return cli(wayOptions(way, seed) +
               QStringList{QStringLiteral("--format"), QStringLiteral("csv"),
                           QStringLiteral("--repeat"), QString::number(runs),
                           QString::number(points)});
}

class Experiment : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(form.ready());
        form->showExperiment();
        window = form->experimentWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // The click is delivered directly, not queued, so whatever the button does in its own handler
    // is done when this returns. The Stop tests depend on that.
    void press(QPushButton *button) const { QTest::mouseClick(button, Qt::LeftButton); }

    void startWith(const char *runs, const char *points, Way way = Way::restarting) const
    {
        window->chooseWay(way);
        window->runsEdit()->setText(QString::fromLatin1(runs));
        window->pointsEdit()->setText(QString::fromLatin1(points));
        press(window->startButton());
    }

    // Handles events until the runs asked for have ended.
    bool finished(int milliseconds = 30000) const
    {
        // False means that the time ran out with runs still going, so callers assert it instead of
        // comparing half an experiment.
        return QTest::qWaitFor([&] { return !window->running(); }, milliseconds);
    }

    ShownForm form;
    ExperimentWindow *window = nullptr;
};

} // namespace

TEST_F(Experiment, OpensWithTheMainWindowsCountAndItsOwnTitle)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Experiment"));
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->runsEdit()->text(), QStringLiteral("100"));
    EXPECT_EQ(window->pointsEdit()->text(), QStringLiteral("1000"));
    EXPECT_FALSE(window->stopButton()->isEnabled());
    EXPECT_FALSE(window->moreButton()->isEnabled());
    // Independent runs of seed 1 unless chosen otherwise; the seed is only for them.
    ASSERT_EQ(window->wayBox()->count(), 3);
    EXPECT_EQ(window->wayChosen(), Way::independent);
    EXPECT_EQ(window->seedEdit()->text(), QStringLiteral("1"));
    EXPECT_TRUE(window->seedEdit()->isEnabled());
    EXPECT_TRUE(window->newSeedButton()->isEnabled());
    EXPECT_TRUE(window->wayNote()->text().startsWith(QStringLiteral("Independent runs:")));
    window->chooseWay(Way::restarting);
    EXPECT_FALSE(window->seedEdit()->isEnabled());
    EXPECT_FALSE(window->newSeedButton()->isEnabled());
    EXPECT_TRUE(window->wayNote()->text().startsWith(QStringLiteral("Restarting at 12323:")));
}

TEST_F(Experiment, NewSeedShowsASeedFromTheSystemsEntropy)
{
    QStringList seeds;
    for (int i = 0; i < 2; ++i) {
        press(window->newSeedButton());
        seeds << window->seedEdit()->text();
        bool ok = false;
        seeds.back().toULongLong(&ok);
        EXPECT_TRUE(ok) << seeds.back().toStdString();
    }
    // Two draws of 64 bits agree once in 2^64.
    EXPECT_NE(seeds[0], seeds[1]);
    // The seed shown is the one the runs take, to the largest.
    window->seedEdit()->setText(QStringLiteral("18446744073709551615"));
    startWith("3", "100", Way::independent);
    ASSERT_TRUE(finished());
    EXPECT_EQ(window->dataCsv(), cliRuns(3, 100, Way::independent, 18446744073709551615u));
    EXPECT_EQ(window->tableValue(QStringLiteral("seed")), QStringLiteral("18446744073709551615"));
}

TEST(ExperimentOpening, TakesAValidCountFromTheMainWindowAndOtherwise1000)
{
    // Blanks and a plus sign are accepted and dropped, so " +42 " arrives as 42. Zero is a number
    // but not a usable count, and "abc" is no number; both fall back to 1000.
    for (const auto &[count, expected] : std::vector<std::pair<const char *, const char *>>{
             {"250000", "250000"}, {" +42 ", "42"}, {"0", "1000"}, {"abc", "1000"}}) {
        SCOPED_TRACE(count);
        ShownForm form;
        form->edtNumbers->setText(QString::fromLatin1(count));
        form->showExperiment();
        EXPECT_EQ(form->experimentWindow()->pointsEdit()->text(), QString::fromLatin1(expected));
        // The main window's box is read, never written.
        EXPECT_EQ(form->edtNumbers->text(), QString::fromLatin1(count));
    }
}

TEST_F(Experiment, RunsOfEachWayEqualTheCommandLineToolsInAFreshProcessAlsoAfterMoreRuns)
{
    struct Case {
        int runs;
        int points;
        int more;
    };
    // N = 1 makes every estimate 0 or 4; 20000 points a run takes the stoppable path.
    for (const Way way : allWays)
        for (const Case &c : {Case{7, 1000, 5}, Case{12, 1, 3}, Case{1, 3, 1}, Case{4, 20000, 3}}) {
            SCOPED_TRACE(std::string(wayName(way)) + ": " + std::to_string(c.runs) + " x " +
                         std::to_string(c.points));
            startWith(std::to_string(c.runs).c_str(), std::to_string(c.points).c_str(), way);
            ASSERT_TRUE(finished());
            EXPECT_EQ(window->dataCsv(), cliRuns(c.runs, c.points, way));
            window->runsEdit()->setText(QString::number(c.more));
            press(window->moreButton());
            ASSERT_TRUE(finished());
            EXPECT_EQ(window->dataCsv(), cliRuns(c.runs + c.more, c.points, way));
            EXPECT_EQ(window->tableValue(QStringLiteral("state")), QStringLiteral("done"));
            EXPECT_EQ(window->tableValue(QStringLiteral("runs done")),
                      QString::number(c.runs + c.more));
        }
}

namespace {

// The labels of a chart's axis of runs as the chart lays them out: its left (the histogram's
// counts) or its bottom (the running mean's runs).
std::vector<std::string> runLabels(const TChart &chart, bool bottom)
{
    ChartRenderer renderer(chart.model());
    renderer.setStyle(chart.chartStyle());
    renderer.setTarget(QSizeF(chart.size()), chart.devicePixelRatioF());
    const ChartLayout &layout = renderer.layout();
    return bottom ? layout.x.labels : layout.y.labels;
}

bool allWhole(const std::vector<std::string> &labels)
{
    return !labels.empty() && std::all_of(labels.begin(), labels.end(), [](const std::string &l) {
        return l.find_first_not_of("0123456789") == std::string::npos;
    });
}

} // namespace

// Runs come whole: before any, both axes of runs go from 0 to 1 (not -1 to 1); after two runs
// the running mean's are 1 and 2, and no label is ever a fraction of a run.
// A data save that takes long shows its progress with Cancel: cancelled, it saves nothing and
// leaves nothing in the folder; let be, it saves every run.
TEST_F(Experiment, ALongDataSaveShowsItsProgressAndCancelSavesNothing)
{
    startWith("300000", "1");
    ASSERT_TRUE(finished(120000));
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("runs.csv"));
    window->setAskFileName([&](QWidget *, const SaveQuestion &) { return SaveAnswer{name, {}}; });
    // At once, not after half a second: the test's machine may be fast.
    window->setProgressDelay(0);
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "let be");
        bool shown = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            auto *box = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            shown = true;
            watch.stop();
            if (cancelled)
                box->cancel();
        });
        watch.start();
        window->saveData();
        EXPECT_TRUE(shown);
        const QStringList left =
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (cancelled) {
            EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        } else {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray saved = file.readAll();
            EXPECT_EQ(saved.count('\n'), 300001);
            EXPECT_EQ(saved, window->dataCsv());
        }
    }
}

TEST_F(Experiment, AxesOfRunsAreWholeRunsFromNoneOnAndNeverNegative)
{
    const std::vector<std::string> none{"0", "1"};
    EXPECT_EQ(runLabels(*window->histogramChart(), false), none);
    EXPECT_EQ(runLabels(*window->meanChart(), true), none);
    for (const char *runs : {"2", "7", "1000"}) {
        SCOPED_TRACE(runs);
        startWith(runs, "1000");
        ASSERT_TRUE(finished());
        const std::vector<std::string> counts = runLabels(*window->histogramChart(), false);
        const std::vector<std::string> mean = runLabels(*window->meanChart(), true);
        EXPECT_TRUE(allWhole(counts)) << testing::PrintToString(counts);
        EXPECT_TRUE(allWhole(mean)) << testing::PrintToString(mean);
        if (std::string_view(runs) == "2") {
            EXPECT_EQ(mean, (std::vector<std::string>{"1", "2"}));
        }
    }
}

TEST_F(Experiment, ItsSummaryOfEachWayIsTheCommandLineToolsToTheLastDigit)
{
    const auto cliSummary = [](Way way, const char *format) {
        return cli(wayOptions(way) +
                   QStringList{QStringLiteral("--repeat"), QStringLiteral("100"),
                               QStringLiteral("--summary"), QStringLiteral("--format"),
                               QString::fromLatin1(format), QStringLiteral("1000")});
    };
    for (const Way way : {Way::independent, Way::carriedOn}) {
        SCOPED_TRACE(wayName(way));
        startWith("100", "1000", way);
        ASSERT_TRUE(finished());
        EXPECT_EQ(window->summaryCsv(), cliSummary(way, "csv"));
        EXPECT_EQ(window->summaryJson(), cliSummary(way, "json"));
    }
    startWith("100", "1000", Way::restarting);
    ASSERT_TRUE(finished());
    EXPECT_EQ(window->summaryCsv(), cliSummary(Way::restarting, "csv"));
    EXPECT_EQ(window->summaryJson(), cliSummary(Way::restarting, "json"));
    // The table shows the same numbers.
    EXPECT_EQ(window->tableValue(QStringLiteral("mean")), QStringLiteral("3.18412000"));
    EXPECT_EQ(window->tableValue(QStringLiteral("SD (divisor M - 1)")),
              QStringLiteral("0.02973529"));
    EXPECT_EQ(window->tableValue(QStringLiteral("total points")), QStringLiteral("100,000"));
    for (const SummaryField &field : summaryFields(*window->statistics()->summary()))
        if (std::string_view(field.key) == "mean_minus_pi") {
            EXPECT_EQ(window->tableValue(QStringLiteral("mean \u2212 \u03c0")),
                      QString::fromStdString(field.value));
        }
    // A fraction of a second: neither the time nor the rate reads as nothing or as no time.
    const QString elapsed = window->tableValue(QStringLiteral("elapsed time"));
    EXPECT_TRUE(elapsed.endsWith(QStringLiteral(" ms"))) << elapsed.toStdString();
    EXPECT_NE(elapsed, QStringLiteral("0.00 ms"));
    const QString rate = window->tableValue(QStringLiteral("points a second"));
    EXPECT_FALSE(rate.isEmpty());
    EXPECT_NE(rate, QStringLiteral("none"));
    // The tallest bar keeps a margin below the plot's top.
    double tallest = 0;
    for (const HistogramBin &bin : window->statistics()->histogram(40).bins)
        tallest = std::max(tallest, static_cast<double>(bin.runs));
    EXPECT_GE(window->histogramChart()->axisMaximum(window->histogramChart()->LeftAxis()),
              1.05 * tallest);
}

TEST_F(Experiment, TheHistogramHoldsEveryRunAndItsDescriptionStatesRunsMeanAndSpread)
{
    startWith("100", "1000");
    ASSERT_TRUE(finished());
    EXPECT_EQ(window->histogramChart()->accessibleDescription(),
              QStringLiteral("Histogram of 100 runs of 1000 points: mean 3.18412, standard "
                             "deviation 0.02974."));
    // The bins must add up to the number of runs: an estimate lying on the edge between two bins
    // may be neither lost nor counted in both.
    const Histogram histogram = window->statistics()->histogram(40);
    std::int64_t runs = 0;
    for (const HistogramBin &bin : histogram.bins)
        runs += bin.runs;
    EXPECT_EQ(runs, 100);
}

TEST_F(Experiment, OneRunOfOnePointDrawsAndSaysItHasNoSpread)
{
    startWith("1", "1");
    ASSERT_TRUE(finished());
    EXPECT_EQ(window->tableValue(QStringLiteral("SD (divisor M - 1)")), QStringLiteral("none"));
    EXPECT_EQ(window->tableValue(QStringLiteral("runs done")), QStringLiteral("1"));
    EXPECT_TRUE(window->histogramChart()->accessibleDescription().contains(
        QStringLiteral("standard deviation none (one run)")));
    EXPECT_FALSE(window->histogramChart()->grab().isNull());
    // Every estimate of one point is 0 or 4, and so is every mean: the axes stay within.
    for (TChart *chart : {window->histogramChart(), window->meanChart()}) {
        const TChartAxis &axis =
            chart == window->histogramChart() ? chart->BottomAxis() : chart->LeftAxis();
        EXPECT_GE(chart->axisMinimum(axis), 0.0) << chart->objectName().toStdString();
        EXPECT_LE(chart->axisMaximum(axis), 4.0) << chart->objectName().toStdString();
    }
}

TEST_F(Experiment, StopEndsTheRunsOfEachWayAtOnceAndTheTableSaysAfterHowMany)
{
    for (const Way way : allWays) {
        SCOPED_TRACE(wayName(way));
        // 1,000,000 runs of the largest count would take days.
        startWith("1000000", "2147483647", way);
        ASSERT_TRUE(window->running());
        ASSERT_EQ(ExperimentWorker::threadsAlive(), 1);
        // Its fields wait for the next experiment.
        EXPECT_FALSE(window->wayBox()->isEnabled());
        EXPECT_FALSE(window->seedEdit()->isEnabled());
        QTest::qWait(50);
        // Stop ends it before the click returns: no event-loop turn passes in between.
        press(window->stopButton());
        EXPECT_FALSE(window->running());
        EXPECT_EQ(ExperimentWorker::threadsAlive(), 0);
        EXPECT_EQ(window->tableValue(QStringLiteral("state")),
                  QStringLiteral("stopped after 0 runs"));
        // The state cell holds a long stop whole.
        const QFontMetrics metrics(window->table()->font());
        EXPECT_GT(window->table()->columnWidth(1),
                  metrics.horizontalAdvance(QStringLiteral("stopped after 1,000,000 runs")));
        EXPECT_TRUE(window->startButton()->isEnabled());
        EXPECT_FALSE(window->stopButton()->isEnabled());
        EXPECT_TRUE(window->wayBox()->isEnabled());
    }
}

TEST_F(Experiment, StoppedRunsAreShownAndMoreRunsContinueAsIfThereHadBeenNoStop)
{
    for (const Way way : allWays) {
        SCOPED_TRACE(wayName(way));
        startWith("1000000", "20000", way);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->statistics()->runs() >= 3; }));
        // Live while it runs: the table follows the runs.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return window->tableValue(QStringLiteral("runs done")).remove(u',').toInt() >= 3;
        }));
        press(window->stopButton());
        ASSERT_FALSE(window->running());
        const auto done = static_cast<int>(window->statistics()->runs());
        const QString doneText = QLocale(QLocale::English, QLocale::UnitedStates).toString(done);
        EXPECT_EQ(window->tableValue(QStringLiteral("state")),
                  QStringLiteral("stopped after %1 runs").arg(doneText));
        EXPECT_EQ(window->tableValue(QStringLiteral("runs done")), doneText);
        window->runsEdit()->setText(QStringLiteral("2"));
        press(window->moreButton());
        ASSERT_TRUE(finished());
        EXPECT_EQ(window->dataCsv(), cliRuns(done + 2, 20000, way));
    }
}

TEST_F(Experiment, ClosingItsWindowEndsTheRunsAtOnceAndKeepsWhatTheyDid)
{
    startWith("1000000", "2147483647");
    ASSERT_EQ(ExperimentWorker::threadsAlive(), 1);
    // Ended before close() returns: no event-loop turn passes in between.
    window->close();
    EXPECT_FALSE(window->running());
    EXPECT_EQ(ExperimentWorker::threadsAlive(), 0);
    EXPECT_EQ(window->tableValue(QStringLiteral("state")), QStringLiteral("stopped after 0 runs"));

    // Opened again, it is the same window with the same experiment.
    form->showExperiment();
    // Closing hides the window and does not delete it, which is also why `window` may still be
    // used after close().
    EXPECT_EQ(form->experimentWindow(), window);
    EXPECT_EQ(window->tableValue(QStringLiteral("state")), QStringLiteral("stopped after 0 runs"));
}

// Another program destroys the window through the window system (xdotool windowclose): as a
// close, the runs end and what they did stays, and the next opening shows it in a new one.
TEST_F(Experiment, DestroyedFromOutsideItEndsTheRunsAsAClosingDoesAndOpensAnew)
{
    startWith("1000000", "20000");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->statistics()->runs() >= 2; }));
    const quintptr lost = window->internalWinId();
    ASSERT_NE(lost, 0u);
    windowSystemDestroys(lost);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 30000));
    EXPECT_EQ(ExperimentWorker::threadsAlive(), 0);
    EXPECT_FALSE(window->isVisible());
    const auto done = static_cast<int>(window->statistics()->runs());
    EXPECT_EQ(window->tableValue(QStringLiteral("state")),
              QStringLiteral("stopped after %1 runs").arg(done));

    form->showExperiment();
    EXPECT_EQ(form->experimentWindow(), window);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_NE(window->internalWinId(), lost) << "a new window of the window system's";
    EXPECT_EQ(window->dataCsv(), cliRuns(done, 20000));
    // And the new one is watched in its turn.
    startWith("1000000", "20000");
    ASSERT_TRUE(window->running());
    windowSystemDestroys(window->internalWinId());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 30000));
}

// With several open, each watches its own window: one destroyed from outside goes, as one closed
// while others are open goes, its runs ended, and the others run on.
TEST(SeveralExperiments, OneDestroyedFromOutsideGoesAsAClosedOneDoesAndTheOthersRunOn)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    std::vector<QPointer<ExperimentWindow>> windows;
    for (int i = 0; i < 2; ++i) {
        ExperimentWindow &window = form->newExperimentWindow();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.runsEdit()->setText(QStringLiteral("1000000"));
        window.pointsEdit()->setText(QStringLiteral("20000"));
        QTest::mouseClick(window.startButton(), Qt::LeftButton);
        windows.emplace_back(&window);
    }
    ASSERT_EQ(ExperimentWorker::threadsAlive(), 2);
    windowSystemDestroys(windows[0]->internalWinId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows[0].isNull(); }, 30000));
    EXPECT_EQ(ExperimentWorker::threadsAlive(), 1);
    ASSERT_FALSE(windows[1].isNull());
    EXPECT_TRUE(windows[1]->running());
    EXPECT_TRUE(windows[1]->isVisible());
    EXPECT_EQ(form->experimentWindows().size(), 1u);
}

// The form is made directly, not through the fixture, so that the test can destroy it while runs
// are going.
TEST(ExperimentClosing, TheProgramsClosingEndsTheRunsAtOnce)
{
    // The program ends by destroying its main window, and the Experiment window with it.
    auto form = std::make_unique<TForm1>(nullptr);
    form->show();
    form->showExperiment();
    ExperimentWindow &window = *form->experimentWindow();
    window.runsEdit()->setText(QStringLiteral("1000000"));
    window.pointsEdit()->setText(QStringLiteral("2147483647"));
    QTest::mouseClick(window.startButton(), Qt::LeftButton);
    ASSERT_EQ(ExperimentWorker::threadsAlive(), 1);
    // From here `window` refers to a destroyed object. Only the count of threads, which needs no
    // window, may still be asked for.
    form.reset();
    EXPECT_EQ(ExperimentWorker::threadsAlive(), 0);
}

TEST(SeveralExperiments, EachWindowIsAnExperimentOfItsOwnAndCtrlEBringsUpTheOneUsedLast)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    form->edtNumbers->setText(QStringLiteral("2000"));
    // Ctrl+Shift+E in the main window opens a new one each time; Ctrl+E the one used last.
    QTest::keyClick(&*form, Qt::Key_E, Qt::ControlModifier);
    QPointer<ExperimentWindow> first = form->experimentWindow();
    ASSERT_FALSE(first.isNull());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*form));
    QTest::keyClick(&*form, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QPointer<ExperimentWindow> second = form->experimentWindow();
    ASSERT_FALSE(second.isNull());
    ASSERT_NE(first, second);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Experiment"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Experiment 2"));
    EXPECT_EQ(second->pointsEdit()->text(), QStringLiteral("2000"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));

    // Two ways side by side, running at once, each equal to the command line's.
    first->chooseWay(Way::restarting);
    second->chooseWay(Way::independent);
    for (ExperimentWindow *window : {first.data(), second.data()}) {
        window->runsEdit()->setText(QStringLiteral("200"));
        QTest::mouseClick(window->startButton(), Qt::LeftButton);
    }
    // Both under way at once: each ends only when its window takes its results, in an event-loop
    // turn, whereas a thread's count of the threads alive drops as soon as it is done, which on
    // a loaded machine may come before the second Start.
    EXPECT_TRUE(first->running() && second->running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->running() && !second->running(); }, 60000));
    EXPECT_EQ(first->dataCsv(), cliRuns(200, 2000, Way::restarting));
    EXPECT_EQ(second->dataCsv(), cliRuns(200, 2000, Way::independent));

    // Ctrl+N in one opens another beside it with its fields.
    const auto activate = [](QWidget *window) {
        window->activateWindow();
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == window; });
    };
    ASSERT_TRUE(activate(first));
    first->runsEdit()->setText(QStringLiteral("30"));
    QTest::keyClick(first, Qt::Key_N, Qt::ControlModifier);

    QPointer<ExperimentWindow> third = form->experimentWindow();
    ASSERT_FALSE(third.isNull());
    EXPECT_EQ(third->windowTitle(), QStringLiteral("Experiment 3"));
    EXPECT_EQ(third->runsEdit()->text(), QStringLiteral("30"));
    EXPECT_EQ(third->pointsEdit()->text(), QStringLiteral("2000"));
    EXPECT_EQ(third->statistics(), nullptr);
    EXPECT_EQ(form->experimentWindows().size(), 3u);

    // The one used last comes up with Ctrl+E.
    ASSERT_TRUE(activate(first));
    ASSERT_TRUE(activate(&*form));
    QTest::keyClick(&*form, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == first; }));

    // Closed while others are open, a window goes; the last one closed stays with its runs.
    third->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return third.isNull(); }));
    first->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
    second->close();
    QTest::qWait(10);
    ASSERT_FALSE(second.isNull());
    form->showExperiment();
    EXPECT_EQ(form->experimentWindow(), second.data());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->dataCsv(), cliRuns(200, 2000, Way::independent));
    EXPECT_EQ(form->experimentWindows().size(), 1u);
}

class ExperimentBeside : public testing::TestWithParam<Way> {};

TEST_P(ExperimentBeside, TheMainWindowsRunsKeepTheirResultsBeforeDuringAndAfter)
{
    // The process-wide generator's first runs, as circle-area-cli gives them.
    const QByteArray reference =
        cli({QStringLiteral("1000"), QStringLiteral("1000"), QStringLiteral("1000")});
    ShownForm form;
    ASSERT_TRUE(form.ready());
    form.runWith("1000");
    form->showExperiment();
    ExperimentWindow &window = *form->experimentWindow();
    window.chooseWay(GetParam());
    window.runsEdit()->setText(QStringLiteral("1000000"));
    window.pointsEdit()->setText(QStringLiteral("100000"));
    QTest::mouseClick(window.startButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.statistics()->runs() >= 2; }));
    form.runWith("1000");
    EXPECT_TRUE(window.running());
    QTest::mouseClick(window.stopButton(), Qt::LeftButton);
    form.runWith("1000");
    std::vector<std::string> lines = form->Memo1->Lines();
    lines.erase(lines.begin());
    std::string shown;
    for (const std::string &line : lines)
        shown += line + '\n';
    EXPECT_EQ(QByteArray::fromStdString(shown), reference);
    // And the experiment's own runs stayed its own.
    const auto done = static_cast<int>(window.statistics()->runs());
    EXPECT_EQ(window.dataCsv(), cliRuns(done, 100000, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Ways, ExperimentBeside, testing::ValuesIn(allWays),
                         [](const testing::TestParamInfo<Way> &info) {
                             switch (info.param) {
                             case Way::independent:
                                 return std::string("Independent");
                             case Way::restarting:
                                 return std::string("Restarting");
                             case Way::carriedOn:
                                 return std::string("CarriedOn");
                             }
                             return std::string();
                         });

TEST_F(Experiment, BadFieldsGetTheErrorBoxAndChangeNothing)
{
    startWith("3", "1000");
    ASSERT_TRUE(finished());
    const QByteArray before = window->dataCsv();
    struct Case {
        const char *runs;
        const char *points;
        const char *message;
    };
    const Case cases[] = {
        {"abc", "1000", "Runs (M) must be a whole number from 1 to 1,000,000; 'abc' is not"},
        {"0", "1000", "Runs (M) must be a whole number from 1 to 1,000,000; '0' is not"},
        {"1000001", "1000",
         "Runs (M) must be a whole number from 1 to 1,000,000; '1000001' is not"},
        {"10", "",
         "Points per run (N) must be a whole number from 1 to 2,147,483,647; the field is empty"},
        {"10", "0",
         "Points per run (N) must be a whole number from 1 to 2,147,483,647; '0' is not"},
        {"10", "2147483648",
         "Points per run (N) must be a whole number from 1 to 2,147,483,647; '2147483648' is "
         "not"},
    };
    for (QPushButton *button : {window->startButton(), window->moreButton()}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(button->text().toStdString() + ": " + c.runs + " x " + c.points);
            ErrorBoxes boxes;
            window->runsEdit()->setText(QString::fromLatin1(c.runs));
            window->pointsEdit()->setText(QString::fromLatin1(c.points));
            press(button);
            ASSERT_TRUE(boxes.waitFor(1));
            EXPECT_EQ(boxes.shown().front().text, QString::fromLatin1(c.message));
            EXPECT_EQ(boxes.shown().front().icon, QMessageBox::Critical);
            EXPECT_FALSE(window->running());
            EXPECT_EQ(window->dataCsv(), before);
        }
    }
    // More runs keeps the experiment's N.
    ErrorBoxes boxes;
    window->runsEdit()->setText(QStringLiteral("2"));
    window->pointsEdit()->setText(QStringLiteral("500"));
    press(window->moreButton());
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_EQ(boxes.shown().front().text,
              QStringLiteral("More runs adds runs of 1000 points to the experiment shown; press "
                             "Start for an experiment of 500 points a run"));
    EXPECT_EQ(window->dataCsv(), before);
}

TEST_F(Experiment, ASeedOutOfRangeAndMoreRunsOfOtherSettingsGetTheErrorBox)
{
    startWith("3", "1000", Way::independent);
    ASSERT_TRUE(finished());
    const QByteArray before = window->dataCsv();
    for (const char *seed : {"", "abc", "-1", "+1", "1.5", "18446744073709551616"}) {
        SCOPED_TRACE(seed);
        ErrorBoxes boxes;
        window->seedEdit()->setText(QString::fromLatin1(seed));
        press(window->startButton());
        ASSERT_TRUE(boxes.waitFor(1));
        EXPECT_EQ(boxes.shown().front().text,
                  QStringLiteral("Seed must be a whole number from 0 to "
                                 "18,446,744,073,709,551,615; ") +
                      (*seed == 0 ? QStringLiteral("the field is empty")
                                  : QStringLiteral("'%1' is not").arg(QLatin1String(seed))));
        EXPECT_EQ(window->focusWidget(), window->seedEdit());
        EXPECT_FALSE(window->running());
        EXPECT_EQ(window->dataCsv(), before);
    }
    struct Case {
        Way way;
        const char *seed;
        const char *message;
    };
    const Case cases[] = {
        {Way::independent, "2",
         "More runs adds runs of seed 1 to the experiment shown; press Start for an experiment "
         "of another seed"},
        {Way::restarting, "1",
         "More runs adds runs drawn as the experiment shown draws them; press Start for an "
         "experiment drawn another way"},
        {Way::carriedOn, "1",
         "More runs adds runs drawn as the experiment shown draws them; press Start for an "
         "experiment drawn another way"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(wayName(c.way));
        ErrorBoxes boxes;
        window->chooseWay(c.way);
        window->seedEdit()->setText(QString::fromLatin1(c.seed));
        press(window->moreButton());
        ASSERT_TRUE(boxes.waitFor(1));
        EXPECT_EQ(boxes.shown().front().text, QString::fromLatin1(c.message));
        EXPECT_EQ(window->dataCsv(), before);
    }
    // Spaces around a seed are no error.
    window->chooseWay(Way::independent);
    window->seedEdit()->setText(QStringLiteral(" 1 "));
    press(window->moreButton());
    ASSERT_TRUE(finished());
    EXPECT_EQ(window->dataCsv(), cliRuns(6, 1000, Way::independent));
}

TEST_F(Experiment, TheTableNamesTheWayAndALineUnderItSaysWhatTheWayDoes)
{
    startWith("5", "100", Way::restarting);
    ASSERT_TRUE(finished());
    EXPECT_EQ(window->tableValue(QStringLiteral("runs drawn")), QStringLiteral("restarting"));
    EXPECT_EQ(window->tableValue(QStringLiteral("seed")), QString());
    EXPECT_TRUE(window->wayNote()->text().contains(QStringLiteral("not independent")));
    EXPECT_EQ(window->wayNote()->accessibleDescription(), window->wayNote()->text());
    // The line is the experiment's, whatever the box says until the next Start.
    window->chooseWay(Way::independent);
    EXPECT_TRUE(window->wayNote()->text().startsWith(QStringLiteral("Restarting at 12323:")));
    window->seedEdit()->setText(QStringLiteral("0"));
    startWith("5", "100", Way::independent);
    ASSERT_TRUE(finished());
    EXPECT_EQ(window->tableValue(QStringLiteral("runs drawn")), QStringLiteral("independent"));
    EXPECT_EQ(window->tableValue(QStringLiteral("seed")), QStringLiteral("0"));
    EXPECT_TRUE(window->wayNote()->text().startsWith(QStringLiteral("Independent runs:")));
}

TEST_F(Experiment, CarriedOnSaysSoOnceTheExperimentPassesHalfTheGeneratorsSequence)
{
    // 99 runs of 5,370,000 points are 531,630,000 points, short of 536,870,911; one more run
    // passes it.
    // 537 million points on one thread take close to a minute under the sanitizers on a loaded
    // machine of two cores: a generous wait.
    startWith("99", "5370000", Way::carriedOn);
    ASSERT_TRUE(finished(600000));
    EXPECT_EQ(window->tableValue(QStringLiteral("runs drawn")), QStringLiteral("carried on"));
    EXPECT_TRUE(window->wayNote()->text().startsWith(QStringLiteral("Carried on:")));
    window->runsEdit()->setText(QStringLiteral("1"));
    press(window->moreButton());
    ASSERT_TRUE(finished(600000));
    EXPECT_TRUE(window->wayNote()->text().startsWith(QStringLiteral("Carried on past its limit:")));
    EXPECT_TRUE(window->wayNote()->text().contains(QStringLiteral("536,870,911")));
}

// Under a limit on the address space too tight for a thread's stack, Start says why and leaves
// the experiment shown, the buttons and the table as they were. Sanitizers map shadow memory past
// any such limit: not there.
TEST_F(Experiment, AThreadThatCannotStartSaysWhyAndChangesNothing)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps terabytes of shadow memory, past any such limit";
#else
    startWith("3", "1000");
    ASSERT_TRUE(finished());
    const QByteArray before = window->dataCsv();
    const QString state = window->tableValue(QStringLiteral("state"));
    // The stack the experiment's thread left behind, which the C library keeps for the next
    // thread, held by a thread of the test's until the end.
    std::promise<void> done;
    std::thread holder([ended = done.get_future()] { ended.wait(); });
    const auto release = qScopeGuard([&] {
        done.set_value();
        holder.join();
    });
    // What the buttons call, and the error box shows (the event loop paints, and Qt's painting
    // waits for ever on helper threads it cannot start).
    for (const auto &[name, command] : {std::pair{"Start", &ExperimentWindow::startExperiment},
                                        std::pair{"More runs", &ExperimentWindow::moreRuns}}) {
        SCOPED_TRACE(name);
        window->runsEdit()->setText(QStringLiteral("100"));
        window->pointsEdit()->setText(QStringLiteral("1000"));
        std::string message;
        {
            // Room for the call, not for a new thread's stack of 8 MiB.
            const AddressSpaceLimit limit(std::size_t(6) << 20);
            ASSERT_TRUE(limit.set());
            try {
                (window->*command)();
            } catch (const Exception &e) {
                message = e.Message();
            } catch (const std::exception &e) {
                message = std::string("not an Exception, so an empty box: ") + e.what();
            }
        }
        EXPECT_EQ(message,
                  "Cannot start the experiment's thread: Resource temporarily unavailable");
        EXPECT_FALSE(window->running());
        EXPECT_EQ(ExperimentWorker::threadsAlive(), 0);
        EXPECT_TRUE(window->startButton()->isEnabled());
        EXPECT_FALSE(window->stopButton()->isEnabled());
        EXPECT_EQ(window->tableValue(QStringLiteral("state")), state);
        EXPECT_EQ(window->dataCsv(), before);
    }
    // With the address space back, the experiment goes on where it was.
    window->runsEdit()->setText(QStringLiteral("2"));
    press(window->moreButton());
    ASSERT_TRUE(finished());
    EXPECT_EQ(window->dataCsv(), cliRuns(5, 1000));
#endif
}

TEST_F(Experiment, EveryControlAndTheMenuAreReachedFromTheKeyboard)
{
    // Ctrl+E in the main window brings it up; Tab goes round its controls.
    window->close();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*form));
    QTest::keyClick(&*form, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
    window->runsEdit()->setFocus();
    QList<QWidget *> order{QApplication::focusWidget()};
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget();
    }
    EXPECT_EQ(order,
              (QList<QWidget *>{window->runsEdit(), window->pointsEdit(), window->startButton(),
                                window->table(), window->histogramChart(), window->meanChart(),
                                window->wayNote(), window->wayBox(), window->seedEdit(),
                                window->newSeedButton(), window->runsEdit()}))
        << "Stop and More runs are passed over while they can do nothing";

    // Alt+W reaches the way, Alt+E the seed, Alt+N presses New Seed.
    QTest::keyClick(window, Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->wayBox());
    QTest::keyClick(window, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->seedEdit());
    QTest::keyClick(window, Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->seedEdit()->text() != "1"; }));
    window->seedEdit()->setText(QStringLiteral("1"));

    // Alt+R and Alt+P reach the fields, Alt+S starts, Enter on a focused button presses it.
    QTest::keyClick(window, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->runsEdit());
    window->runsEdit()->selectAll();
    QTest::keyClicks(window->runsEdit(), QStringLiteral("5"));
    QTest::keyClick(window, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->pointsEdit());
    // A mnemonic presses its button as a click does, a moment later.
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->statistics() != nullptr; }));
    ASSERT_TRUE(finished());
    EXPECT_EQ(window->statistics()->runs(), 5);
    window->moreButton()->setFocus();
    QTest::keyClick(window->moreButton(), Qt::Key_Return);
    ASSERT_TRUE(finished());
    EXPECT_EQ(window->statistics()->runs(), 10);

    // Shift+F10 on the table opens the window's menu, each entry with its shortcut.
    window->table()->setFocus();
    MenuChoice choice{QString()};
    QTest::keyClick(window->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    static_cast<void>(QTest::qWaitFor([&] { return !choice.entries().isEmpty(); }, 30000));
    EXPECT_EQ(
        choice.entries(),
        (QStringList{QStringLiteral("Copy Picture"), QStringLiteral("Save Picture As\u2026"),
                     QString(), QStringLiteral("Save Data As\u2026"),
                     QStringLiteral("Save Summary As\u2026"), QString(), QStringLiteral("Zoom In"),
                     QStringLiteral("Zoom Out"), QStringLiteral("Actual Size"), QString(),
                     QStringLiteral("New Experiment Window"), QStringLiteral("Close")}));
    for (QAction *action :
         {window->copyPictureAction(), window->savePictureAction(), window->saveDataAction(),
          window->saveSummaryAction(), window->newWindowAction()}) {
        EXPECT_FALSE(action->shortcut().isEmpty()) << action->text().toStdString();
        EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
    }
}

TEST_F(Experiment, EscapeClosesItAsItClosesConvergence)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->runsEdit(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Experiment, SavesItsDataSummaryAndPictures)
{
    startWith("20", "1000");
    ASSERT_TRUE(finished());
    QTemporaryDir folder;
    std::vector<SaveQuestion> questions;
    SaveAnswer answer;
    window->setAskFileName([&](QWidget *, const SaveQuestion &question) {
        questions.push_back(question);
        return answer;
    });
    const auto read = [](const QString &name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    answer = {folder.filePath(QStringLiteral("runs.csv")), QString()};
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(read(answer.fileName), cliRuns(20, 1000));

    answer = {folder.filePath(QStringLiteral("summary")), QStringLiteral("JSON (*.json)")};
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(read(folder.filePath(QStringLiteral("summary.json"))), window->summaryJson());
    answer = {folder.filePath(QStringLiteral("summary.CSV")), QString()};
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(read(answer.fileName), window->summaryCsv());

    answer = {folder.filePath(QStringLiteral("histogram.svg")), QString()};
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(read(answer.fileName).contains("Estimates of the runs"));
    // From the running mean's own menu, its picture.
    answer = {folder.filePath(QStringLiteral("mean.svg")), QString()};
    MenuChoice choice(QStringLiteral("Save Picture As\u2026"));
    rightClick(window->meanChart(), window->meanChart()->rect().center());
    ASSERT_TRUE(choice.picked());
    EXPECT_TRUE(read(answer.fileName).contains("Mean of the estimates"));
    ASSERT_EQ(questions.size(), 5u);
    EXPECT_EQ(questions[0].caption, QStringLiteral("Save Data As"));
    EXPECT_EQ(questions[1].caption, QStringLiteral("Save Summary As"));

    // A popup takes the window's activation with it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A name that ends in a dot had no suffix typed after it: every save gives it the file
    // type's, by the one rule of the main window's saves too.
    const struct {
        const char *name;
        const char *filter;
        QKeyCombination keys;
        const char *saved;
    } dotted[] = {
        {"expdata.", "CSV, one row per run (*.csv)",
         Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_S, "expdata.csv"},
        {"expsum.", "CSV (*.csv)", Qt::ControlModifier | Qt::AltModifier | Qt::Key_S, "expsum.csv"},
        {"expjson.", "JSON (*.json)", Qt::ControlModifier | Qt::AltModifier | Qt::Key_S,
         "expjson.json"},
        {"exppic.", "PNG image (*.png)", Qt::ControlModifier | Qt::Key_S, "exppic.png"},
    };
    for (const auto &d : dotted) {
        SCOPED_TRACE(d.name);
        answer = {folder.filePath(QString::fromLatin1(d.name)), QString::fromLatin1(d.filter)};
        QTest::keyClick(window, d.keys.key(), d.keys.keyboardModifiers());
        const QString stem = QString::fromLatin1(d.name).chopped(1);
        EXPECT_EQ(QDir(folder.path()).entryList({stem + QLatin1Char('*')}).join(u' ').toStdString(),
                  d.saved);
    }
    ErrorBoxes boxes;
    answer = {folder.filePath(QStringLiteral("summary.txt")), QString()};
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(boxes.waitFor(1)) << "a summary is CSV or JSON";
    EXPECT_FALSE(QFile::exists(answer.fileName));
}

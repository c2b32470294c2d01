// Closing the program while it runs: the real window, started as the program starts it, closed
// (or the application asked to quit) during a run and during a run inside a run. Every run in
// progress stops at its next event pass, the loop ends and WinMain returns 0; no error box opens
// and no result line is added. Closed after its runs, the window ends the loop as it always did.
#include "ErrorBoxes.h"
#include "ProgramWindow.h"

#include "Application.h"
#include "Entry.h"
#include "EstimationRun.h"
#include "main/Unit1.h"
#include "run/RunPacing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the process writes to standard error while it lives.
class StandardErrorCapture {
public:
    StandardErrorCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StandardErrorCapture()
    {
        restore();
        std::fclose(file_);
    }
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

    std::string text()
    {
        restore();
        std::string text;
        std::rewind(file_);
        for (int ch = std::fgetc(file_); ch != EOF; ch = std::fgetc(file_))
            text += static_cast<char>(ch);
        return text;
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    std::FILE *file_;
    int saved_;
};

enum class Ending { closeTheWindow, quitTheApplication };

struct ClosingCase {
    const char *name;
    // The count of each run, each started by a click inside the run before it.
    std::vector<const char *> counts;
    Ending ending;
    // Where set, a click on Run with this count waits behind the closing, in the same event pass.
    const char *clickWaiting = nullptr;
    // Where set, the memory the points may take; the first run would run out of it.
    std::size_t memoryBudget = 0;
    // What the program says on standard error, in place of a box that could not be seen.
    std::string said = {};
};

void PrintTo(const ClosingCase &c, std::ostream *out) { *out << c.name; }

class ClosingDuringARun : public ProgramWindow, public testing::WithParamInterface<ClosingCase> {
protected:
    void TearDown() override { TPointSeries::setMemoryBudget(0); }

    // Types `count` and clicks Run; `inside` happens at the first event pass of that run once it
    // has drawn a thousand points (its first passes wait for the window to be painted).
    static void runWith(const char *count, std::function<void()> inside)
    {
        Form1->edtNumbers->setText(QString::fromLatin1(count));
        whenUnderWay(std::move(inside));
        Form1->btnRun->click();
    }

    static void whenUnderWay(std::function<void()> inside)
    {
        QTimer::singleShot(1, [inside = std::move(inside)]() mutable {
            if (Form1->Series3->Count() < 1000)
                return whenUnderWay(std::move(inside));
            inside();
        });
    }

    void startRuns(std::size_t run)
    {
        const ClosingCase &c = GetParam();
        runWith(c.counts[run], [this, run, &c] {
            if (run + 1 < c.counts.size())
                return startRuns(run + 1);
            // A count that does not fit is refused before its run starts: the budget shrinks
            // only once the run is under way, so that the run would fail later on.
            if (c.memoryBudget != 0)
                TPointSeries::setMemoryBudget(c.memoryBudget);
            progressAtClosing = Form1->ProgressBar1->Position();
            pointsAtClosing = Form1->Series3->Count();
            // Handled at the run's next event pass, in this order.
            if (c.ending == Ending::closeTheWindow)
                QMetaObject::invokeMethod(Form1, &QWidget::close, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            if (c.clickWaiting != nullptr) {
                Form1->edtNumbers->setText(QString::fromLatin1(c.clickWaiting));
                QMetaObject::invokeMethod(Form1->btnRun, &QPushButton::click, Qt::QueuedConnection);
            }
        });
    }

    int progressAtClosing = -1;
    int pointsAtClosing = -1;
};

TEST_P(ClosingDuringARun, AbandonsEveryRunAndEndsTheLoopWithoutABox)
{
    const ClosingCase &c = GetParam();
    ErrorBoxes boxes;
    StandardErrorCapture standardError;
    QTimer::singleShot(0, [this] { startRuns(0); });

    ASSERT_EQ(WinMain(Form1), 0);

    EXPECT_EQ(standardError.text(), c.said);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    // No run added its lines.
    EXPECT_EQ(Form1->Memo1->Lines(), std::vector<std::string>{"Result..."});
    // None went past the event pass that closed the window.
    ASSERT_GT(progressAtClosing, 0);
    EXPECT_LE(Form1->Series3->Count(), pointsAtClosing + pointsPerEventPass);
    EXPECT_FALSE(Form1->isVisible());
    // Once the loop has ended, an event pass handles events again and returns.
    bool handled = false;
    QTimer::singleShot(0, [&handled] { handled = true; });
    Application->ProcessMessages();
    EXPECT_TRUE(handled);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ClosingDuringARun,
    testing::Values(
        ClosingCase{"WindowClosed", {"3000000"}, Ending::closeTheWindow},
        ClosingCase{"WindowClosedInARunInsideARun",
                    {"3000000", "2000000", "1000000"},
                    Ending::closeTheWindow},
        ClosingCase{"ApplicationAskedToQuit", {"3000000"}, Ending::quitTheApplication},
        ClosingCase{"ApplicationAskedToQuitInARunInsideARun",
                    {"3000000", "2000000"},
                    Ending::quitTheApplication},
        // The refusal of a click handled after the closing has no box to go to.
        ClosingCase{"WithARefusedClickWaiting",
                    {"3000000"},
                    Ending::closeTheWindow,
                    "<b>x</b>",
                    0,
                    "circle-area: '<b>x</b>' is not a valid integer value\n"},
        ClosingCase{"WithAGoodClickWaiting", {"3000000"}, Ending::closeTheWindow, "1000"},
        // The run would have run out of memory for its points later on.
        ClosingCase{
            "BeforeTheMemoryRunsOut", {"2000000"}, Ending::closeTheWindow, nullptr, 8u << 20}),
    [](const testing::TestParamInfo<ClosingCase> &info) { return info.param.name; });

using ClosingAfterTheRuns = ProgramWindow;

TEST_F(ClosingAfterTheRuns, EndsTheLoopWithTheirLinesShown)
{
    ErrorBoxes boxes;
    bool ran = false;
    QTimer::singleShot(0, [&ran] {
        Form1->edtNumbers->setText(QStringLiteral("1000"));
        Form1->btnRun->click();
        ran = true;
        Form1->close();
    });

    ASSERT_EQ(WinMain(Form1), 0);

    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(Form1->Memo1->Lines().size(), 4u);
    EXPECT_EQ(Form1->Series3->Count(), 1000);
    EXPECT_FALSE(Form1->isVisible());
}

} // namespace

// A run that waits between points, paused or slowed down, is still a run: closing the window
// ends it at once, with no more than the points of the block it was in.
class ClosingWhileWatched : public ProgramWindow, public testing::WithParamInterface<bool> {};

TEST_P(ClosingWhileWatched, EndsTheRunAtOnce)
{
    const bool paused = GetParam();
    ErrorBoxes boxes;
    int pointsAtClosing = -1;
    QTimer::singleShot(0, [&] {
        Form1->pacing().setSpeed(10);
        Form1->edtNumbers->setText(QStringLiteral("1000"));
        // Closed once the run has added three points, paused there or not.
        std::function<void()> whenThree = [&] {
            if (Form1->Series3->Count() < 3)
                return QTimer::singleShot(5, whenThree);
            if (paused)
                Form1->pacing().setPaused(true);
            pointsAtClosing = Form1->Series3->Count();
            QTimer::singleShot(50, Form1, &QWidget::close);
        };
        QTimer::singleShot(5, whenThree);
        Form1->btnRun->click();
    });

    QElapsedTimer took;
    took.start();
    ASSERT_EQ(WinMain(Form1), 0);

    // At ten points a second the thousand would take 100 s.
    EXPECT_LT(took.elapsed(), 10'000);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(Form1->Memo1->Lines(), std::vector<std::string>{"Result..."});
    ASSERT_GE(pointsAtClosing, 3);
    // The waits skipped to the end of the block: the run went no further.
    EXPECT_LE(Form1->Series3->Count(), pointsPerEventPass + 1);
}

INSTANTIATE_TEST_SUITE_P(Runs, ClosingWhileWatched, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "Paused" : "SlowedDown";
                         });

// One run of the real window, headless unless QT_QPA_PLATFORM says else, of the count given
// (2147483647 by default), watched while it goes: how often the chart repaints and the
// progress bar moves, the longest wait between two chart paints, the peak resident memory.
// At the largest count, one point more must be refused with the series unchanged. Prints the
// run's three result lines last, for bench/window/big-run.sh to compare with the command-line
// tool's; exits with 1 when the run failed or the point more was taken.
#include "Application.h"
#include "MainWindow.h"
#include "main/Unit1.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>

namespace {

// Counts the chart's paints and the longest time between two of them while a run goes on.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && clock.isValid()) {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastPaint);
            lastPaint = now;
            ++paints;
        }
        return false;
    }
    QElapsedTimer clock;
    qint64 lastPaint = 0;
    qint64 longestGap = 0;
    long long paints = 0;
};

class ProgressWatch : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        moves += event->type() == QEvent::Paint;
        return false;
    }
    long long moves = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const std::string count = argc > 1 ? argv[1] : "2147483647";
    preferHeadless();
    TApplication application(argv);
    showMainWindow();

    PaintWatch chartPaints;
    ProgressWatch progressPaints;
    Form1->Chart1->installEventFilter(&chartPaints);
    Form1->ProgressBar1->installEventFilter(&progressPaints);
    Form1->edtNumbers->setText(QString::fromStdString(count));
    const std::size_t linesBefore = Form1->Memo1->Lines().size();

    QElapsedTimer run;
    run.start();
    chartPaints.clock.start();
    try {
        Form1->btnRunClick(Form1->btnRun);
    } catch (const std::exception &e) {
        std::printf("the run failed: %s\n", e.what());
        return 1;
    }
    const double seconds = static_cast<double>(run.nsecsElapsed()) / 1e9;
    const double longestGap = static_cast<double>(chartPaints.longestGap) / 1e6;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("points: %s in %.1f s\n", count.c_str(), seconds);
    std::printf("chart paints: %lld, %.1f a second; longest time between two: %.1f ms\n",
                chartPaints.paints, static_cast<double>(chartPaints.paints) / seconds, longestGap);
    std::printf("progress bar paints: %lld, %.1f a second\n", progressPaints.moves,
                static_cast<double>(progressPaints.moves) / seconds);
    std::printf("points held: %d, %.3f bytes a point\n", Form1->Series3->Count(),
                static_cast<double>(Form1->Series3->storedPoints().bytes()) /
                    std::max(1, Form1->Series3->Count()));
    std::printf("peak resident memory: %.2f GiB\n",
                static_cast<double>(usage.ru_maxrss) / (1024.0 * 1024.0));
    // A series holds at most this many points; the next is refused and nothing changes.
    bool pointMoreTaken = false;
    if (Form1->Series3->Count() == std::numeric_limits<int>::max()) {
        try {
            Form1->Series3->AddXY(0, 0, "", clRed);
            pointMoreTaken = true;
            std::printf("one point more: taken, %d points held\n", Form1->Series3->Count());
        } catch (const std::exception &e) {
            std::printf("one point more: refused (%s), %d points held\n", e.what(),
                        Form1->Series3->Count());
        }
    }
    const std::vector<std::string> lines = Form1->Memo1->Lines();
    std::printf("result lines:\n");
    for (std::size_t i = linesBefore; i < lines.size(); ++i)
        std::printf("%s\n", lines[i].c_str());
    std::fflush(stdout);
    // The points go with the process; freeing 2 GB points one chunk at a time would only wait.
    std::_Exit(pointMoreTaken ? 1 : 0);
}

// The real window, headless unless QT_QPA_PLATFORM says else, after a run of 100000 points,
// resized to a huge size (40000 x 40000 by default, as a window system allows) and back to
// its own: what the window and its chart hold in resident memory at each size, and what the
// chart booked for its pictures. bench/window/huge-window.sh runs it and judges the figures.
// Usage: huge_window [WIDTH HEIGHT]
#include "Application.h"
#include "MainWindow.h"
#include "MemoryGuard.h"
#include "main/Unit1.h"

#include <QElapsedTimer>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const char *field)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    const std::string prefix = std::string(field) + ": %llu kB";
    unsigned long long kib = 0;
    double mib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, prefix.c_str(), &kib) == 1)
            mib = static_cast<double>(kib) / 1024.0;
    std::fclose(status);
    return mib;
}

void showAndReport(const char *what, QSize size)
{
    QElapsedTimer clock;
    clock.start();
    Form1->resize(size);
    Application->ProcessMessages();
    // The paint that reaches the screen, as the window system would ask for it.
    Form1->repaint();
    Application->ProcessMessages();
    const QImage corner = Form1->Chart1->grab(QRect(0, 0, 200, 200)).toImage();
    std::printf("%s: window %dx%d, chart %dx%d, painted in %.1f s; resident %.0f MiB, peak %.0f "
                "MiB; booked by the chart %zu bytes; a corner of the chart %s\n",
                what, Form1->width(), Form1->height(), Form1->Chart1->width(),
                Form1->Chart1->height(), static_cast<double>(clock.elapsed()) / 1000.0,
                statusMiB("VmRSS"), statusMiB("VmHWM"), MemoryGuard::heldBytes(),
                corner.isNull() ? "could not be taken" : "was painted");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const int width = argc > 2 ? std::atoi(argv[1]) : 40000;
    const int height = argc > 2 ? std::atoi(argv[2]) : 40000;
    preferHeadless();
    TApplication application(argv);
    showMainWindow();
    const QSize own = Form1->size();

    Form1->edtNumbers->setText(QStringLiteral("100000"));
    try {
        Form1->btnRunClick(Form1->btnRun);
    } catch (const std::exception &e) {
        std::printf("the run failed: %s\n", e.what());
        return 1;
    }
    showAndReport("own size", own);
    showAndReport("huge", QSize(width, height));
    showAndReport("own size again", own);
    std::_Exit(0);
}

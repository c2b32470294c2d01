// The entry every window benchmark with Google Benchmark shares: its arguments, then the
// program's own main window shown (MainWindow.h), then the benchmarks run against it.
#pragma once

#include "MainWindow.h"

#include <benchmark/benchmark.h>

// Runs the benchmarks with `form` set to the shown main window; the process's exit status.
inline int runBenchmarksOnMainWindow(int argc, char **argv, TForm1 *&form)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    preferHeadless();
    TApplication application(argv);
    form = showMainWindow();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The independent runs of a call shared among the processes of a job: which runs the call makes
// (its accepted COUNTs, each repeated, numbered from 1 across them), which of them each process
// counts (a block of each COUNT's runs in turn, so that every process gets as many points), and
// where each process's counts and curves go among all of them.
#pragma once

#include "CommandLine.h"

#include <cstdint>
#include <vector>

struct RunGroup {
    std::int32_t points = 0;
    // The number of its first run in the stream, and how many runs it has.
    std::uint64_t first = 1;
    std::int64_t runs = 0;
};

struct SharedCall {
    std::uint64_t seed = 0;
    unsigned threads = 0;
    bool curves = false;
    std::vector<RunGroup> groups;
};

// The call the options make: their accepted counts, as the command line runs them (a refused
// count makes no run and takes no number).
SharedCall sharedCall(const CommandLineOptions &options);

// Process `rank`'s runs of the `ranks` processes of a job: of each group, runs
// [begin, end) counted from 0 in the group.
struct RunShare {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};
RunShare shareOf(const RunGroup &group, int rank, int ranks);

// How many runs and how many curve values (one a sampled n of each run) process `rank` makes.
std::int64_t runsOf(const SharedCall &call, int rank, int ranks);
std::int64_t curveValuesOf(const SharedCall &call, int rank, int ranks);

// The counts and curves a process made, in its runs' order.
struct CountedShare {
    std::vector<std::int32_t> inside;
    std::vector<std::int32_t> curveValues;
};

// Puts process `rank`'s share where its runs go among all of them (`runs` sized for every run).
void placeShare(const SharedCall &call, int rank, int ranks, const std::int32_t *inside,
                const std::int32_t *curveValues, PrecomputedRuns &runs);

// The number of runs of the whole call.
std::int64_t totalRuns(const SharedCall &call);

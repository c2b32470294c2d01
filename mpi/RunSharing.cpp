/*
 * Turns the options into numbered groups of runs and works out which runs belong to which process.
 * Nothing about the split is sent: every process derives it from the same call, rank and number of
 * ranks. The size functions and placeShare walk the groups in the same order, so sizes, offsets
 * and values line up when gathered.
 */
#include "RunSharing.h"

#include "ConvergenceSampling.h"
#include "EstimationRun.h"
#include "Exception.h"

SharedCall sharedCall(const CommandLineOptions &options)
{
    SharedCall call;
    call.seed = options.seed.value_or(PhiloxStream::defaultSeed);
    call.threads = options.threads;
    call.curves = options.convergenceFile.has_value();
    std::uint64_t next = 1;
    for (const std::string &count : options.counts) {
        std::int32_t points = 0;
        try {
            points = acceptedPointCount(count);
        } catch (const Exception &) {
            // Skipped before `next` moves, so the numbers stay without gaps and run - 1 can serve
            // as an index.
            continue;
        }
        call.groups.push_back({points, next, options.repeat});
        next += static_cast<std::uint64_t>(options.repeat);
    }
    return call;
}

// Each end is the next rank's begin, so no run is lost or doubled: 10 runs on 4 ranks give [0, 2),
// [2, 5), [5, 7), [7, 10). With fewer runs than ranks, some shares are empty.
RunShare shareOf(const RunGroup &group, int rank, int ranks)
{
    // At most a million runs a group: the products stay far inside 64 bits.
    return {group.runs * rank / ranks, group.runs * (rank + 1) / ranks};
}

std::int64_t runsOf(const SharedCall &call, int rank, int ranks)
{
    std::int64_t runs = 0;
    for (const RunGroup &group : call.groups) {
        const RunShare share = shareOf(group, rank, ranks);
        runs += share.end - share.begin;
    }
    return runs;
}

std::int64_t curveValuesOf(const SharedCall &call, int rank, int ranks)
{
    if (!call.curves)
        return 0;
    std::int64_t values = 0;
    for (const RunGroup &group : call.groups) {
        const RunShare share = shareOf(group, rank, ranks);
        values += (share.end - share.begin) *
            static_cast<std::int64_t>(convergence::sampledCounts(group.points).size());
    }
    return values;
}

void placeShare(const SharedCall &call, int rank, int ranks, const std::int32_t *inside,
                const std::int32_t *curveValues, PrecomputedRuns &runs)
{
    for (const RunGroup &group : call.groups) {
        const RunShare share = shareOf(group, rank, ranks);
        const std::size_t samples =
            call.curves ? convergence::sampledCounts(group.points).size() : 0;
        for (std::int64_t i = share.begin; i < share.end; ++i) {
            const std::uint64_t run = group.first + static_cast<std::uint64_t>(i);
            // Both input pointers advance in step with the runs; without curves, `curveValues` is
            // never read and may be null.
            runs.inside[run - 1] = *inside++;
            if (!call.curves)
                continue;
            ConvergenceCurve &curve = runs.curves[run - 1];
            curve.run = static_cast<std::int64_t>(run);
            curve.points = group.points;
            curve.inside.assign(curveValues, curveValues + samples);
            curveValues += samples;
        }
    }
}

std::int64_t totalRuns(const SharedCall &call)
{
    std::int64_t runs = 0;
    for (const RunGroup &group : call.groups)
        runs += group.runs;
    return runs;
}

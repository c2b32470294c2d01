// The runs of an experiment: M runs of N points, drawn one of three ways.
// - Restarting: the design's generator on a state of the experiment's own, so the process-wide
//   one, which the main window's runs draw from, is never touched. A fresh runner draws what a
//   fresh process draws: its runs equal the first runs of circle-area-cli, and more runs continue
//   that sequence (each restarting at 12323, the table carrying on).
// - Carried on: the same generator with its sequence continued from run to run.
// - Independent: run r is run r of a PhiloxStream (r from 1, counting across calls), made on
//   worker threads, a run to a thread, handed out by index and gathered in run order, so the
//   counts are the same bit for bit for any number of threads.
// It needs no window and makes no event pass, so it runs at the core's speed on whatever thread
// calls it, hands the counts over in batches on that thread, and stops within a few thousand
// points of being asked to.
#pragma once

#include "PhiloxStream.h"
#include "RunWay.h"
#include "UniformGenerator.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class ExperimentRunner {
public:
    // Gets the counts inside of runs just completed, in order, on the running thread.
    using Batch = std::function<void(std::span<const std::int32_t> inside)>;

    // Restarting runs of `points` points (1 to 2147483647; Exception otherwise), from the
    // generator's state at process start.
    explicit ExperimentRunner(std::int32_t points);
    // Runs of `points` points drawn `way`; `seed` is the independent runs' (the others have
    // none), `threads` the worker threads they go to (0: usableProcessors()) and `firstRun`
    // the number in the stream of the first of them. The restarting and carried-on ways are one
    // sequence and run on the calling thread.
    ExperimentRunner(std::int32_t points, RunWay way,
                     std::uint64_t seed = PhiloxStream::defaultSeed, unsigned threads = 0,
                     std::uint64_t firstRun = 1);

    // Makes up to `runs` more runs. Each batch holds the runs completed since the one before; a
    // batch goes out once `interval` has passed since the last (at the first completed run after
    // it) and at the end, so the receiver hears no more often than that. Once `stop` is set the
    // runs end within a few thousand points; a run it cuts short counts for nothing and leaves
    // the generator as it was before that run, so that further runs continue the sequence as if
    // there had been no stop (independent runs completed after it are made again). Returns how
    // many runs completed.
    std::int64_t run(std::int64_t runs, const std::atomic<bool> &stop, const Batch &batch,
                     std::chrono::steady_clock::duration interval = std::chrono::milliseconds(16));

    std::int32_t points() const { return points_; }
    RunWay way() const { return way_; }
    // The independent runs' seed (the default for the other ways, which do not use it).
    std::uint64_t seed() const { return stream_.seed(); }
    const PhiloxStream &stream() const { return stream_; }
    // The worker threads independent runs go to.
    unsigned threads() const { return threads_; }
    // Runs completed since the runner was made.
    std::int64_t runsDone() const { return runsDone_; }
    const UniformGenerator &generator() const { return generator_; }

    // Runs this short are not cut short: a stop waits for the end of the run, at most this many
    // points, and saves copying the generator's state before every run.
    static constexpr std::int32_t unstoppableRun = 10000;

private:
    std::int64_t runSequence(std::int64_t runs, const std::atomic<bool> &stop, const Batch &batch,
                             std::chrono::steady_clock::duration interval);
    std::int64_t runIndependent(std::int64_t runs, const std::atomic<bool> &stop,
                                const Batch &batch, std::chrono::steady_clock::duration interval);

    std::int32_t points_;
    RunWay way_ = RunWay::restarting;
    PhiloxStream stream_;
    unsigned threads_ = 1;
    std::uint64_t firstRun_ = 1;
    UniformGenerator generator_;
    std::int64_t runsDone_ = 0;
    std::vector<std::int32_t> pending_;
};

// Runs first ... first + count - 1 on `threads` worker threads (0: usableProcessors()), a run to
// a thread: `make(run)` is called on a worker for each and returns true when the run completed.
// Stops handing runs out once one fails or `stop` is set. Returns how many runs from `first` on
// completed, in a row. For work on independent runs that is not a count (the convergence curves
// of many runs).
std::int64_t forEachRun(std::uint64_t first, std::int64_t count, unsigned threads,
                        const std::atomic<bool> &stop,
                        const std::function<bool(std::uint64_t run)> &make);

// The runs of an experiment: M runs of N points on a generator state of the experiment's own,
// so the process-wide one, which the main window's runs draw from, is never touched. A fresh
// runner draws what a fresh process draws: its runs equal the first runs of circle-area-cli, and
// more runs continue that sequence. It needs no window and makes no event pass, so it runs at
// the core's speed on whatever thread calls it, hands the counts over in batches, and stops
// within a few hundred points of being asked to.
#pragma once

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

    // Runs of `points` points (1 to 2147483647; Exception otherwise), from the generator's state
    // at process start.
    explicit ExperimentRunner(std::int32_t points);

    // Makes up to `runs` more runs. Each batch holds the runs completed since the one before; a
    // batch goes out once `interval` has passed since the last (at the first completed run after
    // it) and at the end, so the receiver hears no more often than that. Once `stop` is set the
    // runs end within a few hundred points; a run it cuts short counts for nothing and leaves the
    // generator as it was before that run, so that further runs continue the sequence as if
    // there had been no stop. Returns how many runs completed.
    std::int64_t run(std::int64_t runs, const std::atomic<bool> &stop, const Batch &batch,
                     std::chrono::steady_clock::duration interval = std::chrono::milliseconds(16));

    std::int32_t points() const { return points_; }
    // Runs completed since the runner was made.
    std::int64_t runsDone() const { return runsDone_; }
    const UniformGenerator &generator() const { return generator_; }

    // Runs this short are not cut short: a stop waits for the end of the run, at most this many
    // points, and saves copying the generator's state before every run.
    static constexpr std::int32_t unstoppableRun = 10000;

private:
    std::int32_t points_;
    UniformGenerator generator_;
    std::int64_t runsDone_ = 0;
    std::vector<std::int32_t> pending_;
};

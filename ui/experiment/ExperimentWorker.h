// The runs of an experiment on a thread of their own, so that they go at the core's speed while
// the windows stay live. The thread owns the runner while it runs; the counts it completes wait
// here until the window takes them, and the window is told once that some are waiting, however
// many batches arrive before it takes them, so it hears at most once a frame.
#pragma once

#include "RunWay.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The runner stays out of this header: its generator's table has a member named as one of Qt's
// keywords, which a window's header would otherwise meet after Qt's.
class ExperimentRunner;

class ExperimentWorker {
public:
    // `ready` is called on the worker's thread when counts (or the end of the runs) are waiting
    // and the window had taken everything before; it must only post a message.
    ExperimentWorker(std::int32_t points, RunWay way, std::uint64_t seed,
                     std::function<void()> ready);
    // Stops the runs and waits for the thread.
    ~ExperimentWorker();
    ExperimentWorker(const ExperimentWorker &) = delete;
    ExperimentWorker &operator=(const ExperimentWorker &) = delete;

    // Starts `runs` more runs, continuing the runner's sequence, handing counts over no more
    // often than every `interval`. Does nothing while runs are under way. Raises
    // std::system_error when no thread can be had, and then nothing has started.
    void start(std::int64_t runs, std::chrono::steady_clock::duration interval);
    // Stops the runs within a few hundred points (a run of at most 10,000 points is finished
    // first) and waits for the thread; a run cut short counts for nothing.
    void stop();
    // Whether a thread has been started and not yet joined by stop() or take().
    bool busy() const { return thread_.joinable(); }

    struct Taken {
        std::vector<std::int32_t> inside;
        // The runs asked for have ended (all done, or stopped); the thread has been joined.
        bool ended = false;
    };
    // The counts completed since the last take, in order.
    Taken take();

    std::int32_t points() const { return points_; }

    // Worker threads alive in the process, for tests that a window's closing ended its own.
    static int threadsAlive() { return threadsAlive_.load(); }

private:
    void work(std::int64_t runs, std::chrono::steady_clock::duration interval);

    const std::int32_t points_;
    const std::function<void()> ready_;
    // Owned by the worker thread while it runs; touched here only when it is joined.
    const std::unique_ptr<ExperimentRunner> runner_;
    std::atomic<bool> stop_{false};

    std::mutex mutex_;
    // Guarded by mutex_: counts not yet taken, whether the runs have ended, and whether the
    // window has been told since it last took.
    std::vector<std::int32_t> pending_;
    bool ended_ = false;
    bool told_ = false;

    std::thread thread_;
    static std::atomic<int> threadsAlive_;
};

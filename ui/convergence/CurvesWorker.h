// The convergence curves of independent runs, made on worker threads while the window stays
// live: runs `first` to `first + count - 1` of a seed's stream, a run to a thread, handed out by
// number and gathered in run order, so that what comes back is the same for any number of
// threads. The window is told once that curves are waiting, however many complete before it
// takes them, so it hears at most once between two takes.
#pragma once

#include "ConvergenceRecorder.h"
#include "PhiloxStream.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CurvesWorker {
public:
    // Runs of `points` points of `stream`. `ready` is called on a worker thread when curves (or
    // the end) are waiting and everything before had been taken; it must only post a message.
    CurvesWorker(const PhiloxStream &stream, std::int32_t points, std::function<void()> ready);
    // Stops the runs and waits for the threads.
    ~CurvesWorker();
    CurvesWorker(const CurvesWorker &) = delete;
    CurvesWorker &operator=(const CurvesWorker &) = delete;

    // Starts runs `first` to `first + count - 1` on up to `threads` threads (0: the processors
    // the process may use). Does nothing while runs are under way.
    void start(std::uint64_t first, std::int64_t count, unsigned threads);
    // Stops the runs within a few thousand points and waits for the threads; the curves
    // completed in a row from the first are kept for take().
    void stop();
    bool busy() const { return thread_.joinable(); }

    struct Taken {
        // The curves completed since the last take, in run order.
        std::vector<ConvergenceCurve> curves;
        // Every run has ended (done, or stopped); the threads have been joined.
        bool ended = false;
    };
    Taken take();

    // Worker threads alive in the process (the one that hands the runs out), for tests that a
    // window's closing ended its own.
    static int threadsAlive() { return threadsAlive_.load(); }

private:
    void work(std::uint64_t first, std::int64_t count, unsigned threads);
    // Tells the window, unless it has been told since it last took.
    void tell(std::unique_lock<std::mutex> &lock);

    const PhiloxStream stream_;
    const std::int32_t points_;
    const std::function<void()> ready_;
    std::atomic<bool> stop_{false};

    std::mutex mutex_;
    // Guarded by mutex_: the curves by index from the first run, those not yet taken; the first
    // index not yet taken; whether the runs have ended; whether the window has been told since
    // it last took.
    std::vector<std::optional<ConvergenceCurve>> done_;
    std::size_t taken_ = 0;
    bool ended_ = false;
    bool told_ = false;

    std::thread thread_;
    static std::atomic<int> threadsAlive_;
};

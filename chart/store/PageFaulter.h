// A thread that brings in the memory of a block handed to it: the first write to each page has
// the system supply (and clear) it, which is most of what a fresh chunk of points costs, so the
// point store has it done while its current chunk fills. It writes nothing but the block it was
// handed, and is done with it before wait() returns; what the block holds and who booked it stay
// with the caller. Its thread has a small stack of its own: a default one takes 8 MiB of address
// space, which a limit on it (ulimit -v) would take from the points booked before the run.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>

class PageFaulter {
public:
    // Starts the thread; throws std::system_error when none can be had.
    PageFaulter();
    ~PageFaulter();
    PageFaulter(const PageFaulter &) = delete;
    PageFaulter &operator=(const PageFaulter &) = delete;

    // The block to bring in; the caller touches it again only after wait().
    void fault(void *memory, std::size_t bytes);
    // Until the block handed over is in; whether it was not yet when called.
    bool wait();

private:
    static constexpr std::size_t smallPage = 4096;
    static constexpr std::size_t stackBytes = std::size_t(64) << 10;

    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    // The block in hand, null when there is none; shared with the thread under mutex_, which
    // the thread lets go while it writes the block's pages.
    unsigned char *memory_ = nullptr;
    std::size_t bytes_ = 0;
    bool stopping_ = false;
    pthread_t thread_{};
};

/*
 * Runs one background thread that writes a zero into each page of a block, handing blocks over
 * through a pointer guarded by a mutex. The pointer going back to null marks completion, so wait()
 * must come between two calls of fault().
 */
#include "store/PageFaulter.h"

PageFaulter::PageFaulter() : thread_([this] { work(); }) {}

PageFaulter::~PageFaulter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PageFaulter::fault(void *memory, std::size_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        memory_ = static_cast<unsigned char *>(memory);
        bytes_ = bytes;
    }
    wake_.notify_all();
}

void PageFaulter::wait()
{
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return memory_ == nullptr; });
}

void PageFaulter::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return memory_ != nullptr || stopping_; });
        // Stopping counts only with no block in hand, so a block handed over before destruction is
        // still finished.
        if (memory_ == nullptr)
            return;
        auto *bytes = reinterpret_cast<volatile unsigned char *>(memory_);
        const std::size_t size = bytes_;
        lock.unlock();
        for (std::size_t at = 0; at < size; at += smallPage)
            bytes[at] = 0;
        lock.lock();
        memory_ = nullptr;
        wake_.notify_all();
    }
}
